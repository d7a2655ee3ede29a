// The desktop's save dialog as the program opens it: the name it proposes
// comes back as exactly the file the user saw named, never another one.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Messages.h"

class TestSaveDialog : public QObject {
    Q_OBJECT
private slots:
    void proposedNameComesBack_data();
    void proposedNameComesBack();
};

void TestSaveDialog::proposedNameComesBack_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain name") << "Mueller_Hans-01_05_2010_001"
                                << "Mueller_Hans-01_05_2010_001.csv";
    QTest::newRow("blanks") << "Aufnahme Nord"
                            << "Aufnahme Nord.csv";
    QTest::newRow("quoted part") << "Aufnahme \"Nord\""
                                 << "Aufnahme 'Nord'.csv";
    QTest::newRow("quotes only") << "\"Nord\""
                                 << "'Nord'.csv";
}

void TestSaveDialog::proposedNameComesBack()
{
    QFETCH(QString, proposed);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    // The record that a quoted part would name, and the one the name is of.
    for (const QString &name : {QStringLiteral("Nord.csv"), proposed + ".csv"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    Messages::SaveDialog dialog;
    dialog.title = QStringLiteral("Daten speichern");
    dialog.directory = dir.path();
    dialog.filterName = QStringLiteral("Komma getrennter Text");
    dialog.filterPattern = QStringLiteral("*.csv");
    dialog.defaultSuffix = QStringLiteral("csv");
    dialog.fileName = proposed;
    bool shown = false;
    // Enter in the dialog, as a user who takes the proposal.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *field = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        shown = true;
        QTest::keyClick(field, Qt::Key_Return);
    });
    DesktopMessages desktop;
    const QString path = desktop.getSaveFileName(dialog);
    QVERIFY(shown);
    QCOMPARE(QFileInfo(path).fileName(), saved);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
