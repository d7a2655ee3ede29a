#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "RecordingMessages.h"
#include "TStringGrid.h"
#include "TaxonLookup.h"
#include "location/LocationFields.h"
#include "taxa/TaxonEntry.h"

using Kind = Messages::Kind;

namespace {

const QStringList Systems = {"Breite/Länge - WGS84 (LTLN)",   "Gauß-Krüger-Streifen 2 (GKr2)",
                             "Gauß-Krüger-Streifen 3 (GKr3)", "Gauß-Krüger-Streifen 4 (GKr4)",
                             "Gauß-Krüger-Streifen 5 (GKr5)", "MTBQQQ -Quadrantenteilung (QQQ)",
                             "MTBQYX - Minutenfelder (QYX)"};
const QStringList GridSystems = {"MTBQQQ -Quadrantenteilung (QQQ)", "MTBQYX - Minutenfelder (QYX)"};

// The location's six controls in a window of their own, as the form hands
// them over: without the form.
struct LocationFixture {
    QWidget window;
    QLineEdit *reference = new QLineEdit(&window);
    QComboBox *system = new QComboBox(&window);
    QLineEdit *radius = new QLineEdit(&window);
    QLineEdit *grid = new QLineEdit(&window);
    QComboBox *gridSystem = new QComboBox(&window);
    QLineEdit *altitude = new QLineEdit(&window);
    QTemporaryDir settings;
    std::unique_ptr<LocationFields> part;

    LocationFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{reference, system, radius, grid, gridSystem, altitude})
            layout->addWidget(w);
        system->setEditable(true);
        system->addItems(Systems);
        gridSystem->setEditable(true);
        gridSystem->addItems(GridSystems);
        part = std::make_unique<LocationFields>(
            LocationFields::Controls{reference, system, radius, grid, gridSystem, altitude}, settings.path() + u'/',
            &window);
        window.show();
    }
};

ObservationRecord place(const QString &reference, const QString &system, const QString &radius, const QString &grid,
                        const QString &gridSystem, const QString &altitude)
{
    ObservationRecord record;
    record.spatialReference = reference;
    record.system = SystemChoice::spatial(system);
    record.radius = radius;
    record.gridReference = grid;
    record.gridSystem = SystemChoice::grid(gridSystem);
    record.altitude = altitude;
    return record;
}

} // namespace

// The form's parts on their own, each with the controls it owns: what it
// reads from them and shows in them, its checks and its keys.
class TestFormParts : public QObject {
    Q_OBJECT
private slots:
    void locationShowsAndReadsItsPlace_data();
    void locationShowsAndReadsItsPlace();
    void locationChecksBeforeSaving_data();
    void locationChecksBeforeSaving();
    void locationKeys();
    void taxaReadShowAndTake();
};

void TestFormParts::locationShowsAndReadsItsPlace_data()
{
    QTest::addColumn<ObservationRecord>("record");
    QTest::newRow("LTLN point, QQQ cell") << place("49,5N;7,0E", "LTLN", "250", "6507/1", "QQQ", "300-450");
    QTest::newRow("Gauss-Krüger, QYX cell") << place("3512345;5412345", "GKr3", "", "6507/123", "QYX", "");
    QTest::newRow("nothing") << place("", "", "", "", "", "");
}

void TestFormParts::locationShowsAndReadsItsPlace()
{
    QFETCH(ObservationRecord, record);
    LocationFixture fx;
    fx.part->show(record);
    ObservationRecord read;
    fx.part->read(read);
    QCOMPARE(read.spatialReference, record.spatialReference);
    QCOMPARE(read.system.code, record.system.code);
    QCOMPARE(read.radius, record.radius);
    QCOMPARE(read.gridReference, record.gridReference);
    QCOMPARE(read.gridSystem.code, record.gridSystem.code);
    QCOMPARE(read.altitude, record.altitude);
    // Its controls by field, no other part's.
    QCOMPARE(fx.part->controlOf(RecordField::Altitude), fx.altitude);
    QCOMPARE(fx.part->controlOf(RecordField::ReferenceSystem), fx.system);
    QCOMPARE(fx.part->controlOf(RecordField::Date), nullptr);
}

void TestFormParts::locationChecksBeforeSaving_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<bool>("pass");
    QTest::addColumn<QString>("focus"); // the field at fault
    QTest::addColumn<QString>("message");
    QTest::newRow("both right") << "5408/132"
                                << "300-450" << true << ""
                                << "";
    QTest::newRow("both empty") << ""
                                << "" << true << ""
                                << "";
    QTest::newRow("cell of no quadrant") << "5408/9"
                                         << "300" << false << "grid"
                                         << "";
    QTest::newRow("altitude above the Everest")
        << ""
        << "9000" << false << "altitude"
        << "Höhenlage nicht korrekt: \n\rSie haben über dem Mt.Everest kartiert";
    QTest::newRow("range beginning with a dash") << "5408/132"
                                                 << "-300" << false << "altitude"
                                                 << "Höhenlage nicht korrekt: \n\rZeichen \"-\" am Anfang";
}

void TestFormParts::locationChecksBeforeSaving()
{
    QFETCH(QString, grid);
    QFETCH(QString, altitude);
    QFETCH(bool, pass);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    LocationFixture fx;
    RecordingMessages msgs;
    QVERIFY(QTest::qWaitForWindowActive(&fx.window));
    fx.part->show(place("", "LTLN", "", grid, "QQQ", altitude));
    QCOMPARE(fx.part->fieldChecksPass(), pass);
    QCOMPARE(msgs.shown.isEmpty(), pass);
    if (!message.isEmpty()) {
        QCOMPARE(msgs.shown[0].kind, Kind::Warning);
        QCOMPARE(msgs.shown[0].text, message);
    }
    if (focus == "grid")
        QCOMPARE(QApplication::focusWidget(), fx.grid);
    else if (focus == "altitude")
        QCOMPARE(QApplication::focusWidget(), fx.altitude);
}

void TestFormParts::locationKeys()
{
    LocationFixture fx;
    RecordingMessages msgs;
    // The radius takes digits alone.
    for (const QChar typed : QStringLiteral("1a2,")) {
        QChar key = typed;
        fx.part->radiusKeyPress(key);
        if (!key.isNull())
            fx.radius->insert(QString(key));
    }
    QCOMPARE(fx.radius->text(), QStringLiteral("12"));
    // Enter in a wrong altitude warns and keeps the key from moving on; in a
    // right one it is taken.
    fx.altitude->setText(QStringLiteral("9000"));
    QChar enter = u'\r';
    fx.part->altitudeKeyPress(enter);
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(enter, QChar(u'\r'));
    fx.altitude->setText(QStringLiteral("450"));
    fx.part->altitudeKeyPress(enter);
    QCOMPARE(msgs.shown.size(), 1);
    QVERIFY(enter.isNull());
}

void TestFormParts::taxaReadShowAndTake()
{
    QWidget window;
    auto *input = new QLineEdit(&window);
    auto *grid = new TStringGrid(&window);
    auto *panel = new QWidget(&window);
    QTemporaryDir settings;
    PendingTaxonIndex index;
    index.start({"Abies alba", "Carex acuta", "Carex flacca"});
    RecordingMessages msgs;
    TaxonEntry part({input, grid, panel}, index, settings.path() + u'/', &window);
    part.setupGrid();

    const QList<TaxonRow> rows{{"Abies alba", "", "", "3"}, {"Carex acuta", "", "am Ufer", ""}};
    part.setTaxa(rows);
    QCOMPARE(part.taxa(), rows);
    part.setInput(QStringLiteral("Car fla"));
    QCOMPARE(part.input(), QStringLiteral("Car fla"));
    QCOMPARE(part.inputControl(), input);
    // Enter takes the one taxon the line names, with what follows its name
    // (no status given: "*").
    part.setInput(QStringLiteral("Car fla...2"));
    QChar enter = u'\r';
    part.keyPress(enter);
    QCOMPARE(part.taxa().size(), 3);
    QCOMPARE(part.taxa().last(), (TaxonRow{"Carex flacca", "*", "", "2"}));
    QCOMPARE(part.input(), QString());
    QVERIFY(msgs.shown.isEmpty());
}

QTEST_MAIN(TestFormParts)
#include "tst_formparts.moc"
