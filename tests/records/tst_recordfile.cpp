/*
 * Tests the CSV record file and the folder catalog built on it. Records come from one sample
 * record and are written through CsvExport::prepareFile. RecordFile::parse must then give back the
 * exact bytes, or call the file foreign and say in German why. Further cases combine several
 * written files into one, turn dates into sortable keys and split observer lists. In a temporary
 * folder, RecordFolder must list and reread files, pick single records to combine, find the file
 * of a saved record, name combined files and move files into the trash subfolder.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CsvExport.h"
#include "RecordFile.h"
#include "RecordFolder.h"
#include "SampleRecord.h"

// Lets ObservationRecord be a column type of the data-driven rows below, which QTest carries as
// QVariant values.
Q_DECLARE_METATYPE(ObservationRecord)

using RecordFile::Read;

class TestRecordFile : public QObject {
    Q_OBJECT
private slots:
    void writtenFilesReadBack_data();
    void writtenFilesReadBack();
    void foreignFilesSayWhy_data();
    void foreignFilesSayWhy();
    void combinedFileHoldsEveryRecord();
    void dateKeys_data();
    void dateKeys();
    void observersStayWhole();
    void folderListsAndCaches();
    void sameEventIsFound();
    void singlesToCombine();
    void trashNeverReplaces();
};

namespace {

// The sample record plus a second taxon that fills all four fields and holds a rank abbreviation,
// and a sample type; the folder test relies on its two taxa.
ObservationRecord base()
{
    ObservationRecord r = sampleRecord();
    r.taxa.append({"Achillea millefolium ssp. sudetica", "2", "am Wegrand", "5"});
    r.sampleType = "Florist. Kartierung";
    return r;
}

// Writes a record as the program saves it; the assertion holds for every record built here, so the
// result is one complete single-record file.
QByteArray written(const ObservationRecord &record)
{
    const CsvExport::PreparedFile prepared = CsvExport::prepareFile(record);
    Q_ASSERT(prepared.outcome == CsvExport::PreparedFile::Outcome::Ready);
    return prepared.bytes;
}

// Creates or overwrites the file with raw bytes, so tests can lay down foreign, changed or
// hand-edited content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each row gives a record to write and the system and grid codes its file must read back with;
// rows vary quoting, non-ASCII text, separators inside observer names, each spatial system and
// both grid systems.
void TestRecordFile::writtenFilesReadBack_data()
{
    QTest::addColumn<ObservationRecord>("record");
    QTest::addColumn<QString>("systemCode");
    QTest::addColumn<QString>("gridCode");

    QTest::newRow("plain") << base() << "GKr3"
                           << "";
    {
        ObservationRecord r = base();
        r.taxa[0].comment = "\"grün\" am Hang";
        // Embedded quotes, a CR LF inside a field and doubled blanks must all survive writing and
        // reading back.
        r.description = "Ein \"alter\" Weg\r\nmit  zwei  Blanks";
        r.locality = "Straße nach Köln – Süd €";
        QTest::newRow("quotes and Windows-1252 characters") << r << "GKr3"
                                                            << "";
    }
    {
        ObservationRecord r = base();
        // Names holding a comma or a semicolon; at the end of the test they are rebuilt with this
        // very list as the known names.
        r.observers = {"Ärmel, Anna", "Müller; Hans", "Zwerg"};
        QTest::newRow("several observers") << r << "GKr3"
                                           << "";
    }
    // Each entry pairs a system's display text with the code the file must carry and a reference
    // in that system's notation.
    const struct {
        const char *system, *code, *reference;
    } systems[] = {{"Breite/Länge - WGS84 (LTLN)", "LTLN", "49,5;7,0"},
                   {"Gauß-Krüger-Streifen 2 (GKr2)", "GKr2", "2512345;5612345"},
                   {"Gauß-Krüger-Streifen 4 (GKr4)", "GKr4", "4512345;5612345"},
                   {"Gauß-Krüger-Streifen 5 (GKr5)", "GKr5", "5512345;5612345"},
                   {"MTBQQQ - 64tel (QQQ)", "QQQ", "5706/143"},
                   {"MTBQYX - Minutenfelder (QYX)", "QYX", "5706/1-34"}};
    for (const auto &s : systems) {
        ObservationRecord r = base();
        // The display texts hold umlauts and ß, so they are decoded from UTF-8 before spatialTyped
        // sees them.
        r.system = SystemChoice::spatialTyped(QString::fromUtf8(s.system));
        r.spatialReference = QString::fromUtf8(s.reference);
        QTest::addRow("system %s", s.code) << r << s.code << "";
    }
    {
        ObservationRecord r = base();
        r.gridReference = "5706/143";
        r.gridSystem = SystemChoice::gridTyped("MTBQQQ - 64tel (QQQ)");
        QTest::newRow("grid reference QQQ") << r << "GKr3"
                                            << "QQQ";
        // Reuses the record of the QQQ row, replacing both the grid reference and its grid system.
        r.gridReference = "5706/1-34";
        r.gridSystem = SystemChoice::gridTyped("MTBQYX - Minutenfelder (QYX)");
        QTest::newRow("grid reference QYX") << r << "GKr3"
                                            << "QYX";
    }
    {
        ObservationRecord r = base();
        // Cleared radius and sample type must read back as empty fields; the altitude is given as
        // a range.
        r.radius.clear();
        r.sampleType.clear();
        r.altitude = "300-450";
        QTest::newRow("empty radius and sample type") << r << "GKr3"
                                                      << "";
    }
}

// Parses the written bytes, expects exactly one record, and requires fileBytes on it to give back
// the very bytes written, so anything the parser drops or alters shows here.
void TestRecordFile::writtenFilesReadBack()
{
    QFETCH(ObservationRecord, record);
    QFETCH(QString, systemCode);
    QFETCH(QString, gridCode);
    const QByteArray bytes = written(record);
    const Read read = RecordFile::parse(bytes);
    // Comparing the reason first makes a failing row print the parser's message before the outcome
    // check.
    QCOMPARE(read.reason, QString());
    QCOMPARE(read.outcome, Read::Outcome::Record);
    QCOMPARE(read.records.size(), 1);
    const RecordFile::SavedRecord &saved = read.records.constFirst();
    QCOMPARE(RecordFile::fileBytes(saved), bytes);
    QCOMPARE(saved.taxa.size(), record.taxa.size());
    // Index 1 is the taxon added by base(), whose rank abbreviation and four fields must come back
    // unchanged.
    QCOMPARE(saved.taxa[1], record.taxa[1]);
    QCOMPARE(saved.systemCode, systemCode);
    QCOMPARE(saved.gridCode, gridCode);
    QCOMPARE(saved.gridReference, record.gridReference);
    QCOMPARE(saved.locality, record.locality);
    QCOMPARE(saved.radius, record.radius);
    QCOMPARE(saved.sampleType, record.sampleType);
    // Observers come back as one joined string; splitting it with the original names as known ones
    // must restore the list, even names that hold a semicolon.
    QCOMPARE(RecordFile::splitObservers(saved.observers, record.observers), record.observers);
}

// Each row is a file the parser must reject, with the German message that says why; most rows are
// the good single-record file with one byte pattern changed.
void TestRecordFile::foreignFilesSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = written(base());
    // Offset just past the first CR LF, so first(headerEnd) is the header line alone.
    const qsizetype headerEnd = good.indexOf("\r\n") + 2;
    QTest::newRow("empty") << QByteArray() << "Die Datei ist leer.";
    QTest::newRow("other header") << QByteArray("a;b;c\r\n1;2;3\r\n")
                                  << "Die erste Zeile ist nicht die Kopfzeile einer Aufnahme.";
    QTest::newRow("header only") << good.first(headerEnd) << "Die Datei enthält keine Sippe.";
    // With LF alone the header already lacks CR LF, so the message names the header line and not a
    // later one.
    QTest::newRow("LF line ends") << QByteArray(good).replace("\r\n", "\n") << "Zeile 1 endet nicht mit CR LF.";
    // Dropping the final CR LF leaves every line but the last intact.
    QTest::newRow("last line cut") << good.chopped(2) << "Die letzte Zeile endet nicht mit CR LF.";
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + good
                                << "Die Datei ist als UTF-8 gespeichert, nicht als Windows-1252.";
    // Removing the field after GKr3 leaves the first taxon line one short of the 14 quoted fields
    // the message asks for.
    QTest::newRow("a field short") << QByteArray(good).replace("\"GKr3\",\"10\"", "\"GKr3\"")
                                   << "Zeile 2 hat nicht 14 Felder in Anführungszeichen.";
    // A bare quote inside a field breaks the quoted-field split, so it is reported just like a
    // missing field.
    QTest::newRow("quote inside") << QByteArray(good).replace("Wegrand\",\"2512", "Weg\"rand\",\"2512")
                                  << "Zeile 2 hat nicht 14 Felder in Anführungszeichen.";
    // Byte 0x81 has no character in Windows-1252, so the line cannot be decoded in that encoding.
    QTest::newRow("no Windows-1252 character") << QByteArray(good).replace("Wegrand\",\"2512", "Weg\x81rand\",\"2512")
                                               << "Zeile 2 enthält ein Byte, das in Windows-1252 kein Zeichen ist.";
    // A tab is a valid Windows-1252 byte but a control character, which no field may hold.
    QTest::newRow("tab") << QByteArray(good).replace("Wegrand\",\"2512", "Weg\trand\",\"2512")
                         << "Zeile 2 enthält ein Steuerzeichen.";
    // Written by hand: the program would not write it so.
    ObservationRecord described = base();
    // A two-word description lets the row below double the blank between the words, a form the
    // parser rejects as not the program's own.
    described.description = "am Weg";
    const QByteArray withDescription = written(described);
    QTest::newRow("two blanks in the description")
        << QByteArray(withDescription).replace("am Weg", "am  Weg") << "Zeile 2 weicht vom Format des Programms ab.";
    // Puts a grid reference into the field after the sample type while the grid code stays empty,
    // a pairing the program never writes.
    QTest::newRow("grid without code") << QByteArray(good).replace("\"Florist. Kartierung\",\"\"",
                                                                   "\"Florist. Kartierung\",\"5706/143\"")
                                       << "Zeile 2 weicht vom Format des Programms ab.";
}

// A rejected file must come out as Foreign with exactly the row's message.
void TestRecordFile::foreignFilesSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const Read read = RecordFile::parse(bytes);
    QCOMPARE(read.outcome, Read::Outcome::Foreign);
    QCOMPARE(read.reason, reason);
}

// Three files that differ in date, locality and taxa are combined into one; the result must hold
// the header once and every record in order.
void TestRecordFile::combinedFileHoldsEveryRecord()
{
    ObservationRecord second = base(), third = base();
    second.date = "02.05.2010";
    third.locality = "Bachufer";
    third.taxa = {{"Carex acuta", "*", "", ""}};
    const QList<QByteArray> files = {written(base()), written(second), written(third)};
    const QByteArray combined = RecordFile::combine(files);
    // Counting the first 10 header characters checks that the header appears once, not once per
    // file.
    QCOMPARE(combined.count(CsvExport::headerLine().toLatin1().left(10)), 1);
    // One header line, two taxon lines each for the two base records and one for the third: 6 line
    // ends in all.
    QCOMPARE(combined.count("\r\n"), 1 + 2 + 2 + 1);
    // The combined bytes end with the third file minus its header, so the records keep their order
    // and their bytes.
    QVERIFY(combined.endsWith(files[2].sliced(files[2].indexOf("\r\n") + 2)));
    const Read read = RecordFile::parse(combined);
    // More than one record makes parse report Combined, and the records come back in the order
    // they were combined.
    QCOMPARE(read.outcome, Read::Outcome::Combined);
    QCOMPARE(read.records.size(), 3);
    QCOMPARE(read.records[1].date, QString("02.05.2010"));
    QCOMPARE(read.records[2].taxa.size(), 1);
}

// Keys sort as text: a missing day or month becomes 00, a period keys by its start and an empty
// date gives an empty key, so 05.2010 becomes 2010-05-00.
void TestRecordFile::dateKeys_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("key");
    QTest::newRow("day") << "01.05.2010"
                         << "2010-05-01";
    // The key accepts a single-digit day and month, which RecordDate::read in the value tests
    // rejects.
    QTest::newRow("short day") << "1.5.2010"
                               << "2010-05-01";
    QTest::newRow("month") << "05.2010"
                           << "2010-05-00";
    QTest::newRow("year") << "2010"
                          << "2010-00-00";
    QTest::newRow("period") << "28.04.2010-03.05.2010"
                            << "2010-04-28";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestRecordFile::dateKeys()
{
    QFETCH(QString, date);
    QFETCH(QString, key);
    QCOMPARE(RecordFile::dateKey(date), key);
}

// A known name is kept whole even when it holds the separator: with Müller; Hans known, the first
// input gives two names, while Müller; Weber splits at the semicolon because Müller alone is known
// too; empty input gives an empty list.
void TestRecordFile::observersStayWhole()
{
    const QStringList known = {"Müller; Hans", "Müller", "Weber"};
    QCOMPARE(RecordFile::splitObservers("Müller; Hans; Weber", known), QStringList({"Müller; Hans", "Weber"}));
    QCOMPARE(RecordFile::splitObservers("Müller; Weber", known), QStringList({"Müller", "Weber"}));
    QCOMPARE(RecordFile::splitObservers("Neu, Nina; Weber", known), QStringList({"Neu, Nina", "Weber"}));
    QCOMPARE(RecordFile::splitObservers("", known), QStringList());
}

// The folder holds a single record, a foreign file, a combined file, a non-CSV file and a record
// in the trash subfolder; only the three CSV files directly in the folder are listed, and the
// checks take them as a, b, c.
void TestRecordFile::folderListsAndCaches()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    writeFile(folder + "a.csv", written(base()));
    writeFile(folder + "b.csv", "kein Datensatz\r\n");
    ObservationRecord other = base();
    other.date = "02.05.2010";
    writeFile(folder + "c.csv", RecordFile::combine({written(base()), written(other)}));
    writeFile(folder + "notes.txt", "x");
    QVERIFY(QDir().mkpath(folder + "Papierkorb"));
    writeFile(folder + "Papierkorb/old.csv", written(base()));

    // One catalog serves all three scans below, so the later scans test how it treats files it has
    // already seen.
    RecordFolder::Catalog catalog;
    QList<RecordFolder::Entry> entries = catalog.scan(folder);
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries[0].isRecord());
    // base() holds two taxa, and its date keys as 2010-05-01.
    QCOMPARE(entries[0].taxa, 2);
    QCOMPARE(entries[0].dateKey, QString("2010-05-01"));
    QCOMPARE(entries[1].kind, Read::Outcome::Foreign);
    QCOMPARE(entries[1].note, QString("Die erste Zeile ist nicht die Kopfzeile einer Aufnahme."));
    QCOMPARE(entries[2].kind, Read::Outcome::Combined);
    // A combined entry's note counts its records.
    QCOMPARE(entries[2].note, QString("Zusammenfassung von 2 Aufnahmen"));

    // A changed file is read again, a gone one leaves the list.
    ObservationRecord changed = base();
    changed.locality = "Bachufer, neu und länger";
    writeFile(folder + "a.csv", written(changed));
    QFile::remove(folder + "c.csv");
    entries = catalog.scan(folder);
    // c.csv is gone, leaving a.csv and b.csv.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].record.locality, changed.locality);

    // What is no regular file is listed with its reason and never read: a
    // pipe would block, a device would never end.
    QVERIFY(::mkfifo(QFile::encodeName(folder + "pipe.csv").constData(), 0600) == 0);
    QVERIFY(QFile::link("/dev/zero", folder + "zero.csv"));
    entries = catalog.scan(folder);
    QCOMPARE(entries.size(), 4);
    for (const RecordFolder::Entry &e : entries)
        if (e.fileName == "pipe.csv" || e.fileName == "zero.csv") {
            QCOMPARE(e.kind, Read::Outcome::Foreign);
            QVERIFY2(!e.note.isEmpty(), qPrintable(e.fileName));
        }

    // A combined file of one event is known by its name.
    writeFile(folder + "Zusammenfassung_01_05_2010.csv", written(base()));
    // The file holds one written record, so only its name can make readEntry report Combined.
    QCOMPARE(RecordFolder::readEntry(folder + "Zusammenfassung_01_05_2010.csv").kind, Read::Outcome::Combined);
}

// "Zusammenfassen" takes each chosen file as it is now, single records
// only, and names the others.
void TestRecordFile::singlesToCombine()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    ObservationRecord other = base();
    other.date = "02.05.2010";
    writeFile(folder + "a.csv", written(base()));
    writeFile(folder + "b.csv", written(other));
    writeFile(folder + "c.csv", RecordFile::combine({written(base()), written(other)}));
    writeFile(folder + "d.csv", "kein Datensatz\r\n");
    RecordFolder::Catalog catalog;
    const QList<RecordFolder::Entry> listed = catalog.scan(folder);
    QCOMPARE(listed.size(), 4);
    // Changed and gone behind the list: read as they are now.
    ObservationRecord changed = base();
    changed.locality = "Bachufer, neu";
    writeFile(folder + "a.csv", written(changed));
    QFile::remove(folder + "b.csv");

    // singlesOf returns the current bytes and entry of each usable single record; every other
    // listed file goes into leftOut as its name with the reason in parentheses, in listed order:
    // b.csv is gone, c.csv holds two records, d.csv is foreign.
    const RecordFolder::Singles singles = RecordFolder::singlesOf(listed);
    // These are a.csv's bytes after the change, not what it held when the list was taken.
    QCOMPARE(singles.files, QList<QByteArray>{written(changed)});
    QCOMPARE(singles.entries.size(), 1);
    QCOMPARE(singles.entries[0].fileName, QStringLiteral("a.csv"));
    QCOMPARE(singles.leftOut,
             QStringList({"b.csv (Die Datei existiert nicht mehr.)", "c.csv (fasst 2 Aufnahmen zusammen)",
                          "d.csv (Die erste Zeile ist nicht die Kopfzeile einer Aufnahme.)"}));
}

// Both a.csv and the Zusammenfassung_ file hold base(), yet sameEvent finds only a.csv, and once
// a.csv is passed as the path to skip, no match is left at all.
void TestRecordFile::sameEventIsFound()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    writeFile(folder + "a.csv", written(base()));
    writeFile(folder + "Zusammenfassung_x.csv", written(base()));
    const ObservationRecord saved = base();
    RecordFolder::Catalog catalog;
    const auto found = catalog.sameEvent(folder, saved, QString());
    QVERIFY(found);
    QCOMPARE(found->fileName, QString("a.csv"));
    QVERIFY(!catalog.sameEvent(folder, saved, folder + "a.csv"));
    ObservationRecord elsewhere = saved;
    // A spatial reference that differs only in its last digit already counts as another event.
    elsewhere.spatialReference = "2512345;5612346";
    QVERIFY(!catalog.sameEvent(folder, elsewhere, QString()));
    // The record as typed meets its file as written: quotes and line breaks
    // of a locality are changed on the way.
    ObservationRecord typed = base();
    typed.locality = "Am \"Kreuz\"\r\nNord";
    writeFile(folder + "b.csv", written(typed));
    const auto typedFound = catalog.sameEvent(folder, typed, QString());
    QVERIFY(typedFound);
    QCOMPARE(typedFound->fileName, QString("b.csv"));

    ObservationRecord later = base();
    later.date = "03.06.2011";
    // The second entry is built by hand with only a date and its key, which is enough for
    // combinedFileName in this case.
    QList<RecordFolder::Entry> both = {RecordFolder::readEntry(folder + "a.csv"), RecordFolder::Entry()};
    both[1].record.date = later.date;
    both[1].dateKey = RecordFile::dateKey(later.date);
    // Though the later entry comes first, the name runs from the earliest date to the latest with
    // dots turned into underscores: 01.05.2010 and 03.06.2011 give _01_05_2010_bis_03_06_2011, and
    // a single entry gives its date alone.
    QCOMPARE(RecordFolder::combinedFileName({both[1], both[0]}), QString("Zusammenfassung_01_05_2010_bis_03_06_2011"));
    QCOMPARE(RecordFolder::combinedFileName({both[0]}), QString("Zusammenfassung_01_05_2010"));
}

// Two files of the same name moved into the trash must both survive: the first keeps a.csv, the
// second becomes a-2.csv, and the contents 0 and 1 show which move made which file.
void TestRecordFile::trashNeverReplaces()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (int i = 0; i < 2; ++i) {
        writeFile(folder + "a.csv", QByteArray::number(i));
        QVERIFY(RecordFolder::moveToTrash(folder, folder + "a.csv").ok());
    }
    QVERIFY(!QFile::exists(folder + "a.csv"));
    QFile first(folder + "Papierkorb/a.csv"), second(folder + "Papierkorb/a-2.csv");
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("0"));
    QCOMPARE(second.readAll(), QByteArray("1"));
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
