#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QTest>

#include "WidgetTest.h"
#include "window/FormGeometry.h"

// How the controls of a form follow a window larger than laid out.
class TestFormGeometry : public QObject {
    Q_OBJECT
private slots:
    void controlsFollow_data();
    void controlsFollow();
    void resizedWindowMovesTheControls();
};

namespace {

const QSize LaidOut(200, 100);
const QRect Place(10, 20, 30, 40);

struct Form {
    QMainWindow window;
    QLabel *control;
    FormGeometry *geometry;

    explicit Form(int how)
    {
        auto *content = new QWidget;
        content->resize(LaidOut);
        control = new QLabel(content);
        control->setGeometry(Place);
        window.setCentralWidget(content);
        geometry = new FormGeometry(&window, LaidOut, QDir::tempPath() + "/nembra-formgeometry-unused/");
        geometry->follow(control, how);
    }
};

} // namespace

void TestFormGeometry::controlsFollow_data()
{
    using F = FormGeometry::Follow;
    QTest::addColumn<int>("how");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("stays") << int(F::Stays) << QSize(260, 150) << Place;
    QTest::newRow("moves right") << int(F::MovesRight) << QSize(260, 150) << Place.translated(60, 0);
    QTest::newRow("moves down") << int(F::MovesDown) << QSize(260, 150) << Place.translated(0, 50);
    QTest::newRow("moves both ways") << int(F::MovesRight | F::MovesDown) << QSize(260, 150)
                                     << Place.translated(60, 50);
    QTest::newRow("grows") << int(F::GrowsWide | F::GrowsTall) << QSize(260, 150) << Place.adjusted(0, 0, 60, 50);
    QTest::newRow("grows wide only") << int(F::GrowsWide) << QSize(260, 150) << Place.adjusted(0, 0, 60, 0);
    QTest::newRow("smaller than laid out: as laid out") << int(F::MovesRight | F::GrowsTall) << QSize(150, 80) << Place;
}

void TestFormGeometry::controlsFollow()
{
    QFETCH(int, how);
    QFETCH(QSize, content);
    QFETCH(QRect, expected);
    Form form(how);
    form.geometry->growTo(content);
    QCOMPARE(form.control->geometry(), expected);
    form.geometry->growTo(LaidOut);
    QCOMPARE(form.control->geometry(), Place);
}

void TestFormGeometry::resizedWindowMovesTheControls()
{
    Form form(FormGeometry::MovesRight | FormGeometry::GrowsTall);
    QVERIFY(form.window.minimumSize().width() >= LaidOut.width());
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    form.window.resize(form.window.width() + 40, form.window.height() + 30);
    QTRY_COMPARE(form.control->geometry(), Place.translated(40, 0).adjusted(0, 0, 0, 30));
}

NEMBRA_WIDGET_TEST_MAIN(TestFormGeometry)
#include "tst_formgeometry.moc"
