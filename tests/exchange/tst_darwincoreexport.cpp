// The export around the archive: the dataset's settings as Nembra.ini keeps
// them, which chosen files go in, the archive's name and the closing words.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "DarwinCoreExport.h"
#include "ExchangeSettings.h"
#include "MapSettings.h"

using namespace DarwinCore;

namespace {

const QUuid Installation = QUuid::fromString(QStringLiteral("{3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}"));

RecordFolder::Entry entry(const QString &fileName, RecordFile::Read::Outcome kind, const QString &date, int taxa)
{
    RecordFolder::Entry e;
    e.fileName = fileName;
    e.path = QStringLiteral("/daten/") + fileName;
    e.kind = kind;
    e.record.date = date;
    e.dateKey = RecordFile::dateKey(date);
    for (int i = 0; i < taxa; ++i)
        e.record.taxa.append({QStringLiteral("Taxon %1").arg(i), QString(), QString(), QString()});
    e.records = kind == RecordFile::Read::Outcome::Combined ? 2 : 1;
    if (kind == RecordFile::Read::Outcome::Foreign)
        e.note = QStringLiteral("Die Datei ist keine Aufnahme.");
    return e;
}

} // namespace

class TestDarwinCoreExport : public QObject {
    Q_OBJECT
private slots:
    void licenceKeys();
    void settingsProblems_data();
    void settingsProblems();
    void settingsInTheIniFile_data();
    void settingsInTheIniFile();
    void settingsWrittenAndReadBack();
    void selection();
    void closingMessage_data();
    void closingMessage();
};

void TestDarwinCoreExport::licenceKeys()
{
    for (const Licence licence : Licences)
        QCOMPARE(licenceOfKey(licenceKey(licence)), std::optional(licence));
    QCOMPARE(licenceOfKey(QStringLiteral(" cc0-1.0 ")), std::optional(Licence::Cc0));
    QCOMPARE(licenceOfKey(QStringLiteral("CC-BY-SA-4.0")), std::nullopt);
    QCOMPARE(licenceOfKey(QString()), std::nullopt);
}

void TestDarwinCoreExport::settingsProblems_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("problem"); // the start of the message; empty for none
    QTest::newRow("complete") << "Flora"
                              << "AG Flora"
                              << "ag@example.org"
                              << "";
    QTest::newRow("no e-mail") << "Flora"
                               << "AG Flora"
                               << ""
                               << "";
    QTest::newRow("no title") << " "
                              << "AG Flora"
                              << ""
                              << "Bitte geben Sie einen Titel";
    QTest::newRow("no rights holder") << "Flora"
                                      << ""
                                      << ""
                                      << "Bitte geben Sie den Rechteinhaber";
    QTest::newRow("no domain") << "Flora"
                               << "AG"
                               << "ag@example"
                               << "\"ag@example\" ist keine";
    QTest::newRow("no at") << "Flora"
                           << "AG"
                           << "ag.example.org"
                           << "\"ag.example.org\" ist keine";
    QTest::newRow("blank inside") << "Flora"
                                  << "AG"
                                  << "a g@example.org"
                                  << "\"a g@example.org\" ist keine";
}

void TestDarwinCoreExport::settingsProblems()
{
    QFETCH(QString, title);
    QFETCH(QString, holder);
    QFETCH(QString, email);
    QFETCH(QString, problem);
    const QString found = settingsProblem({Installation, title, Licence::CcBy4, holder, email});
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
}

void TestDarwinCoreExport::settingsInTheIniFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("outcome"); // 0 never set up, 1 read and complete, 2 read, to be asked again, 3 refused
    QTest::newRow("no file") << QByteArray() << 0;
    QTest::newRow("other sections only") << QByteArray("[Map]\r\nTK25Raster=1\r\n") << 0;
    QTest::newRow("complete") << QByteArray("[DarwinCore]\r\nNamespace=3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21\r\n"
                                            "Title=Flora\r\nLicence=CC0-1.0\r\nRightsHolder=AG Flora\r\n")
                              << 1;
    QTest::newRow("unknown licence") << QByteArray("[DarwinCore]\r\nNamespace=3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21\r\n"
                                                   "Title=Flora\r\nLicence=GPL\r\nRightsHolder=AG Flora\r\n")
                                     << 2;
    QTest::newRow("no title") << QByteArray("[DarwinCore]\r\nNamespace={3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}\r\n"
                                            "Licence=CC-BY-4.0\r\nRightsHolder=AG Flora\r\n")
                              << 2;
    // A namespace made anew would give every record exported so far new
    // identifiers: a damaged one is named, not replaced.
    QTest::newRow("damaged namespace") << QByteArray("[DarwinCore]\r\nNamespace=3f0d2a5e-8c1b-4d7e\r\n"
                                                     "Title=Flora\r\nLicence=CC0-1.0\r\nRightsHolder=AG Flora\r\n")
                                       << 3;
}

void TestDarwinCoreExport::settingsInTheIniFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString settingsDir = dir.path() + u'/';
    if (!ini.isEmpty()) {
        QFile file(AppSettings::settingsPath(settingsDir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const auto read = AppSettings::readDarwinCore(settingsDir);
    if (outcome == 3) {
        QVERIFY(!read);
        QVERIFY2(read.reason().contains("Namespace") && read.reason().contains("neue Kennungen"),
                 qPrintable(read.reason()));
        return;
    }
    QVERIFY2(read, qPrintable(read.reason()));
    QCOMPARE(read->has_value(), outcome != 0);
    if (outcome == 0)
        return;
    QCOMPARE((*read)->complete, outcome == 1);
    QCOMPARE((*read)->settings.installation, Installation);
    QCOMPARE((*read)->settings.rightsHolder, QStringLiteral("AG Flora"));
}

void TestDarwinCoreExport::settingsWrittenAndReadBack()
{
    QTemporaryDir dir;
    const QString settingsDir = dir.path() + u'/';
    {
        QFile file(AppSettings::settingsPath(settingsDir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Map]\r\nTK25Raster=1\r\n");
    }
    DatasetSettings proposed = proposedSettings(QStringLiteral("Käthe Böhm"));
    QVERIFY(!proposed.installation.isNull());
    QCOMPARE(proposed.title, QStringLiteral("Geländeaufnahmen von Käthe Böhm"));
    QCOMPARE(proposed.licence, Licence::CcBy4);
    QCOMPARE(settingsProblem(proposed), QString());
    QVERIFY(proposedSettings(QString()).installation != proposed.installation);
    // Settings kept with a part missing: they stay, the missing part proposed.
    DatasetSettings kept = proposed;
    kept.title.clear();
    kept.licence = Licence::Cc0;
    const DatasetSettings completed = proposedSettings(QStringLiteral("Jemand"), kept);
    QCOMPARE(completed.installation, proposed.installation);
    QCOMPARE(completed.licence, Licence::Cc0);
    QCOMPARE(completed.rightsHolder, QStringLiteral("Käthe Böhm"));
    QCOMPARE(completed.title, QStringLiteral("Geländeaufnahmen von Jemand"));

    proposed.licence = Licence::CcByNc4;
    proposed.contactEmail = QStringLiteral("kaethe@example.org");
    QVERIFY(AppSettings::writeDarwinCore(settingsDir, proposed));
    const auto read = AppSettings::readDarwinCore(settingsDir);
    QVERIFY(read && *read);
    QVERIFY((*read)->complete);
    QCOMPARE((*read)->settings, proposed);
    QVERIFY(AppSettings::mapGridShown(settingsDir)); // the other sections stay

    // A change of title keeps the namespace; another namespace is refused.
    proposed.title = QStringLiteral("Flora 2026");
    QVERIFY(AppSettings::writeDarwinCore(settingsDir, proposed));
    DatasetSettings other = proposed;
    other.installation = QUuid::createUuid();
    QVERIFY(!AppSettings::writeDarwinCore(settingsDir, other));
    QCOMPARE((**AppSettings::readDarwinCore(settingsDir)).settings, proposed);
}

void TestDarwinCoreExport::selection()
{
    using Kind = RecordFile::Read::Outcome;
    const Selection s = selectRecords(
        {entry("b.csv", Kind::Record, "03.06.2010", 3), entry("Zusammenfassung_x.csv", Kind::Combined, "01.01.2009", 5),
         entry("a.csv", Kind::Record, "01.05.2010-02.05.2010", 2), entry("fremd.csv", Kind::Foreign, QString(), 0)});
    QCOMPARE(s.records.size(), 2);
    QCOMPARE(s.records[0].fileName, QStringLiteral("b.csv"));
    QCOMPARE(s.records[1].fileName, QStringLiteral("a.csv"));
    QCOMPARE(s.leftOut,
             QStringList(
                 {"Zusammenfassung_x.csv (fasst 2 Aufnahmen zusammen)", "fremd.csv (Die Datei ist keine Aufnahme.)"}));
    // The earliest and the latest day of what goes in.
    QCOMPARE(s.fileName, QStringLiteral("Nembra_01_05_2010_bis_03_06_2010"));
    QCOMPARE(selectRecords({entry("a.csv", Kind::Record, "01.05.2010", 1)}).fileName,
             QStringLiteral("Nembra_01_05_2010"));
    // Months, years and open periods by the days they cover; an open end
    // names no day.
    const auto named = [&](const QStringList &dates) {
        QList<RecordFolder::Entry> entries;
        for (const QString &date : dates)
            entries.append(entry(date + ".csv", Kind::Record, date, 1));
        return selectRecords(entries).fileName;
    };
    QCOMPARE(named({"04.2024-06.2024", "15.05.2024"}), QStringLiteral("Nembra_01_04_2024_bis_30_06_2024"));
    QCOMPARE(named({"-2009", "12.06.2025"}), QStringLiteral("Nembra_31_12_2009_bis_12_06_2025"));
    QCOMPARE(named({"2010-"}), QStringLiteral("Nembra_01_01_2010"));
    QCOMPARE(named({"02.2024"}), QStringLiteral("Nembra_01_02_2024_bis_29_02_2024"));
    // A file naming one taxon on two lines (letter case aside) would give two
    // rows one occurrenceID: named and left out.
    RecordFolder::Entry twice = entry("zweimal.csv", Kind::Record, "01.05.2010", 2);
    twice.record.taxa[1].name = QStringLiteral("taxon 0");
    const Selection withTwice = selectRecords({twice, entry("a.csv", Kind::Record, "01.05.2010", 1)});
    QCOMPARE(withTwice.records.size(), 1);
    QCOMPARE(withTwice.leftOut, QStringList({"zweimal.csv (nennt die Sippe \"taxon 0\" zweimal)"}));
}

void TestDarwinCoreExport::closingMessage_data()
{
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("occurrences");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << 3 << 7 << QStringList()
                         << "3 Aufnahmen mit 7 Sippen exportiert.\n\rDatei gespeichert: /x.zip";
    QTest::newRow("one") << 1 << 1 << QStringList()
                         << "1 Aufnahme mit 1 Sippe exportiert.\n\rDatei gespeichert: /x.zip";
    QTest::newRow("some left out")
        << 2 << 0 << QStringList({"a.csv (fasst 2 Aufnahmen zusammen)", "b.csv (das Datum ist keines)"})
        << "2 Aufnahmen mit 0 Sippen exportiert; nicht exportiert: a.csv (fasst 2 Aufnahmen zusammen); b.csv (das "
           "Datum ist keines)\n\rDatei gespeichert: /x.zip";
}

void TestDarwinCoreExport::closingMessage()
{
    QFETCH(int, events);
    QFETCH(int, occurrences);
    QFETCH(QStringList, leftOut);
    QFETCH(QString, text);
    QCOMPARE(DarwinCore::closingMessage(events, occurrences, leftOut, QStringLiteral("/x.zip")), text);
}

QTEST_GUILESS_MAIN(TestDarwinCoreExport)
#include "tst_darwincoreexport.moc"
