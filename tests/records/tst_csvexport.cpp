/*
 * Covers the CsvExport steps that turn an ObservationRecord into file bytes and a file name. Each
 * fileBytes row runs the whole path: gridField builds the grid column with its code, and
 * findUnrepresentable must find nothing. Then fileText lays out the header and one line per taxon,
 * and encodeFile turns the text into single bytes with CRLF line ends. Other tests cover
 * systemCode, refusal of a grid code that is too long, the field holding the first character the
 * encoding cannot take, and proposeFileName. proposeFileName numbers names from 001 past the CSV
 * files and links already in the data folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CsvExport.h"
#include "SampleRecord.h"

// Lets ObservationRecord be a column type in QTest data tables.
Q_DECLARE_METATYPE(ObservationRecord)

class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void fileBytes_data();
    void fileBytes();
    void systemCodes_data();
    void systemCodes();
    void gridCodeTooLong();
    void unrepresentableCharacter_data();
    void unrepresentableCharacter();
    void proposedName_data();
    void proposedName();
    void sequenceGoesPast999();
    void linkIsATakenName();
};

namespace {

// Already encoded bytes: fourteen quoted column names separated by commas, with \xF6 as the single
// byte for the umlaut, and a CRLF at the end.
const QByteArray Header = "\"Sippe\",\"Status\",\"Kommentar\",\"Anzahl\",\"Kartierer\",\"Datum\",\"Fundortname\","
                          "\"Raumreferenz\",\"Raumreferenzsystem\",\"USR\",\"Aufnahmemethode\",\"Aufnahmereferenz\","
                          "\"Beschreibung\",\"H\xF6henlage\"\r\n";

ObservationRecord oneTaxon()
{
    return sampleRecord();
}

// The data line of oneTaxon() with field 1 to 14 as given.
QByteArray line(const QList<QByteArray> &fields)
{
    // For example, {"a","b"} gives "a","b" followed by CRLF; no field is escaped because quotes in
    // the record must already have become apostrophes.
    QByteArray out = "\"";
    for (qsizetype i = 0; i < fields.size(); ++i)
        out += (i ? "\",\"" : "") + fields[i];
    return out + "\"\r\n";
}

QList<QByteArray> baseFields()
{
    // Indices used by the rows below: 4 observers, 6 locality, 7 spatial reference, 8 its system
    // code, 10 sample type, 11 grid reference, 12 description, 13 altitude.
    return {"Abies alba", "*", "", "", "Weber, Hans", "01.05.2010", "Wegrand", "2512345;5612345", "GKr3", "10",
            "",           "",  "", ""};
}

} // namespace

void TestCsvExport::fileBytes_data()
{
    QTest::addColumn<ObservationRecord>("record");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one taxon, one observer") << oneTaxon() << Header + line(baseFields());

    {
        ObservationRecord r = oneTaxon();
        // Several observers go into one field, joined by "; ".
        r.observers = {"A", "B", "C"};
        QList<QByteArray> f = baseFields();
        f[4] = "A; B; C";
        QTest::newRow("three observers") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // The added taxon gets a line of its own after the first, with the record's other fields
        // repeated.
        r.taxa.append({"Achillea millefolium ssp. sudetica", "2", "am Wegrand", "5"});
        QList<QByteArray> f2 = baseFields();
        f2[0] = "Achillea millefolium ssp. sudetica";
        f2[1] = "2";
        f2[2] = "am Wegrand";
        f2[3] = "5";
        QTest::newRow("two taxa in grid order") << r << Header + line(baseFields()) + line(f2);
    }
    {
        ObservationRecord r = oneTaxon();
        // Traced: the quotes become apostrophes, the CRLF a blank, each run of blanks one blank,
        // and the blank at the end stays.
        r.description = "Ein \"alter\" Baum\r\nam  Hang,   sonnig ";
        QList<QByteArray> f = baseFields();
        f[12] = "Ein 'alter' Baum am Hang, sonnig ";
        QTest::newRow("description cleaned") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // The leading blank, both line ends and the two blanks after them collapse into one blank
        // before x.
        r.description = " \r\n\r\n  x";
        QList<QByteArray> f = baseFields();
        f[12] = " x";
        QTest::newRow("description: line ends and blank runs") << r << Header + line(f);
    }
    {
        // A double quote in any field would break the line's quoting.
        ObservationRecord r = oneTaxon();
        r.taxa = {{"Abies alba", "\"2\"", "ein \"Riese\"", "\"5\""}};
        r.locality = "Am \"Kreuz\"";
        QList<QByteArray> f = baseFields();
        f[1] = "'2'";
        f[2] = "ein 'Riese'";
        f[3] = "'5'";
        f[6] = "Am 'Kreuz'";
        QTest::newRow("double quotes become apostrophes") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // A system chosen from the list supplies its code to index 8, here LTLN instead of GKr3.
        r.system = SystemChoice::spatial("LTLN");
        r.spatialReference = "49,45187N;6,66071E";
        QList<QByteArray> f = baseFields();
        f[7] = "49,45187N;6,66071E";
        f[8] = "LTLN";
        QTest::newRow("LTLN code") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        r.gridReference = "5706/143";
        QList<QByteArray> f = baseFields();
        // The grid field is the reference, a blank and the grid system's code in parentheses; QYX
        // is the code of sampleRecord's grid system.
        f[11] = "5706/143 (QYX)";
        QTest::newRow("grid reference with code") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // Without a grid reference the column stays empty, even with a typed system.
        r.gridSystem = SystemChoice::gridTyped("kein System");
        QTest::newRow("no grid reference: empty whatever the system") << r << Header + line(baseFields());
    }
    {
        ObservationRecord r = oneTaxon();
        r.gridReference = "5706/1";
        // A typed system with no parenthesised code has an empty code, so the brackets stay empty.
        r.gridSystem = SystemChoice::gridTyped("ohne Klammern");
        QList<QByteArray> f = baseFields();
        f[11] = "5706/1 ()";
        QTest::newRow("grid system without parentheses") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        r.observers = {"Müller, Jürgen"};
        r.locality = "Große Ähre";
        r.taxa = {{"Mentha ×piperita", "*", "", ""}};
        r.altitude = "240";
        QList<QByteArray> f = baseFields();
        // Each of these characters becomes one byte in the file, not a multi-byte sequence.
        f[0] = "Mentha \xD7piperita";
        f[4] = "M\xFCller, J\xFCrgen";
        // The literal is split because e is a hex digit and would run on into the \xDF escape.
        f[6] = "Gro\xDF"
               "e \xC4hre";
        f[13] = "240";
        QTest::newRow("umlauts as single Windows-1252 bytes") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // The sample type fills index 10; index 11 stays empty with no grid reference.
        r.sampleType = "Florist. Kartierung";
        QList<QByteArray> f = baseFields();
        f[10] = "Florist. Kartierung";
        QTest::newRow("sample type before its image number") << r << Header + line(f);
    }
    {
        ObservationRecord r = oneTaxon();
        // Without taxa there is no data line, only the header.
        r.taxa.clear();
        QTest::newRow("no taxon: header alone") << r << Header;
    }
    {
        // A line break inside a field would split the record in two.
        ObservationRecord r = oneTaxon();
        r.locality = "Wald am\r\nRand";
        // A trailing newline or tab becomes a trailing blank: "2\n" gives "2 " and "5\t" gives "5
        // ".
        r.taxa = {{"Abies alba", "2\n", "am\rWeg", "5\t"}};
        r.observers = {"Weber,\nHans"};
        // Split so that 5 and 0, both hex digits, are not read as part of the \x01 escape.
        r.altitude = "4\x01"
                     "50";
        // A lone CR, a lone LF and the BEL character each become one blank: "a b c ".
        r.description = "a\rb\nc\x07";
        QList<QByteArray> f = baseFields();
        f[1] = "2 ";
        f[2] = "am Weg";
        f[3] = "5 ";
        f[4] = "Weber, Hans";
        f[6] = "Wald am Rand";
        f[12] = "a b c ";
        f[13] = "4 50";
        QTest::newRow("line ends and other control characters become a blank") << r << Header + line(f);
    }
    {
        // Words never merge: a tab, a run of control characters, a NUL.
        ObservationRecord r = oneTaxon();
        r.observers = {"Müller,\tHans"};
        r.description = "Zeile eins\tzwei";
        // The NUL is added as a QChar because inside a C string literal it would end the string;
        // the tab and the two controls give one blank.
        r.locality = QString::fromUtf8("Wald\t\x01\x02Rand") + QChar(0) + "Hang";
        // Two ESC characters in a row give a single blank.
        r.taxa = {{"Abies alba", "*", "am\x1b\x1bWeg", ""}};
        QList<QByteArray> f = baseFields();
        f[1] = "*";
        f[2] = "am Weg";
        f[3] = "";
        f[4] = "M\xFCller, Hans";
        f[6] = "Wald Rand Hang";
        f[12] = "Zeile eins zwei";
        QTest::newRow("tabs and control runs become one blank") << r << Header + line(f);
    }
}

void TestCsvExport::fileBytes()
{
    QFETCH(ObservationRecord, record);
    QFETCH(QByteArray, expected);
    bool tooLong = false;
    // gridField reports a code that is too long through tooLong; every row here must stay within
    // the limit.
    const QString grid = CsvExport::gridField(record.gridReference, record.gridSystem.code, &tooLong);
    QVERIFY(!tooLong);
    // No result means every character of the record fits the target encoding.
    QVERIFY(!CsvExport::findUnrepresentable(record, record.system.code, grid));
    const QByteArray bytes = CsvExport::encodeFile(CsvExport::fileText(record, record.system.code, grid));
    QCOMPARE(bytes, expected);
}

void TestCsvExport::systemCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("LTLN") << "Breite/Länge - WGS84 (LTLN)"
                          << "LTLN";
    QTest::newRow("GKr5") << "Gauß-Krüger-Streifen 5 (GKr5)"
                          << "GKr5";
    QTest::newRow("QQQ") << "MTBQQQ -Quadrantenteilung (QQQ)"
                         << "QQQ";
    QTest::newRow("typed over") << "Gauß-Krüger"
                                << "";
    // The code runs from the first "(" up to the next parenthesis of either kind, so "a (bc(d) e)"
    // yields "bc".
    QTest::newRow("up to the next parenthesis") << "a (bc(d) e)"
                                                << "bc";
}

void TestCsvExport::systemCodes()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(CsvExport::systemCode(text), code);
}

void TestCsvExport::gridCodeTooLong()
{
    bool tooLong = false;
    // ABCDE is too long for the grid column: the field comes back empty and tooLong is set.
    QCOMPARE(CsvExport::gridField("5706/1", CsvExport::systemCode("Raster (ABCDE)"), &tooLong), QString());
    QVERIFY(tooLong);
    // With no reference the field is empty, and tooLong goes back to false after the earlier call
    // left it true.
    QCOMPARE(CsvExport::gridField("", CsvExport::systemCode("Raster (ABCDE)"), &tooLong), QString());
    QVERIFY(!tooLong);
}

void TestCsvExport::unrepresentableCharacter_data()
{
    QTest::addColumn<ObservationRecord>("record");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("field");
    ObservationRecord r = oneTaxon();
    // The Polish letter has no single byte in the encoding.
    r.locality = "Wrocław";
    QTest::newRow("locality") << r << "ł"
                              << "Fundort";
    r = oneTaxon();
    r.description = "Blüte 🌸";
    // The whole character outside the BMP is reported, not one half of its surrogate pair.
    QTest::newRow("outside the BMP") << r << "🌸"
                                     << "Beschreibung";
    r = oneTaxon();
    // The search goes through every taxon row, not just the first.
    r.taxa.append({"Abies alba", "*", "Ōta", ""});
    QTest::newRow("comment of the second taxon") << r << "Ō"
                                                 << "Bemerkung";
}

void TestCsvExport::unrepresentableCharacter()
{
    QFETCH(ObservationRecord, record);
    QFETCH(QString, character);
    QFETCH(QString, field);
    // The codes passed are fixed and representable, so only the record's own texts can hold the
    // lost character.
    const auto lost = CsvExport::findUnrepresentable(record, "GKr3", "");
    QVERIFY(lost);
    QCOMPARE(lost->character, character);
    QCOMPARE(lost->field, field);
}

void TestCsvExport::proposedName_data()
{
    QTest::addColumn<QString>("observers");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("umlaut and blanks") << "Müller, Hans"
                                       << "01.05.2010" << QStringList{} << "Mueller,_Hans-01_05_2010_001";
    // A capital umlaut is replaced in lower case, so the name starts with a.
    QTest::newRow("capital umlaut, lower-case replacement") << "Ärmel"
                                                            << "1.5.2010" << QStringList{} << "aermel-1_5_2010_001";
    // Only the text before the first ";" names the file.
    QTest::newRow("first observer only") << "A; B; C"
                                         << "2.5.2010" << QStringList{} << "A-2_5_2010_001";
    QTest::newRow("two taken") << "A"
                               << "1.5.2010" << QStringList{"A-1_5_2010_001.csv", "A-1_5_2010_002.csv"}
                               << "A-1_5_2010_003";
    // The lowest free number is taken, even when a higher one is in use.
    QTest::newRow("gap at 001") << "A"
                                << "1.5.2010" << QStringList{"A-1_5_2010_002.csv"} << "A-1_5_2010_001";
    // Only .csv files count as taken.
    QTest::newRow("other extension does not count")
        << "A"
        << "1.5.2010" << QStringList{"A-1_5_2010_001.txt"} << "A-1_5_2010_001";
    // Accents are dropped and ß becomes ss.
    QTest::newRow("accents and ß") << "Hélène Groß"
                                   << "1.5.2010-3.5.2010" << QStringList{} << "Helene_Gross-1_5_2010-3_5_2010_001";
    // Grave, acute and circumflex go alike; the capital Ê becomes a lower-case e, as the capital
    // umlaut did.
    QTest::newRow("àáâ èê") << "Àlà Bâ Ê"
                            << "x" << QStringList{} << "ala_Ba_e-x_001";
    QTest::newRow("characters no file name may hold")
        << "A/B\\C:D*E?F\"G<H>I|J"
        << "1.5.2010" << QStringList{} << "A_B_C_D_E_F_G_H_I_J-1_5_2010_001";
}

void TestCsvExport::proposedName()
{
    QFETCH(QString, observers);
    QFETCH(QString, date);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // Opening a file WriteOnly creates it empty; the QFile closes it when it goes out of scope.
    for (const QString &name : existing) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The folder is passed with its trailing slash; the proposed name comes back without .csv.
    QCOMPARE(CsvExport::proposeFileName(observers, date, dir.path() + u'/'), expected);
    // A missing data folder holds no file: the sequence starts at 001.
    QVERIFY(CsvExport::proposeFileName(observers, date, dir.path() + QStringLiteral("/fehlt/")).endsWith("_001"));
}

void TestCsvExport::sequenceGoesPast999()
{
    QTemporaryDir dir;
    // 001 to 999 are padded to three digits, and 1000 has four.
    for (int n = 1; n <= 1000; ++n) {
        QFile f(dir.filePath(QStringLiteral("A-x_%1.csv")
                                 .arg(n < 1000 ? QStringLiteral("%1").arg(n, 3, 10, QChar('0')) : QString::number(n))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // With 1 to 1000 taken the number grows to four digits instead of wrapping.
    QCOMPARE(CsvExport::proposeFileName("A", "x", dir.path() + u'/'), QStringLiteral("A-x_1001"));
    QVERIFY(QFile::remove(dir.filePath("A-x_1000.csv")));
    // Freeing 1000 makes it the lowest free number again.
    QCOMPARE(CsvExport::proposeFileName("A", "x", dir.path() + u'/'), QStringLiteral("A-x_1000"));
}

// A link in the data folder, one that points nowhere too, is a taken name:
// the save would otherwise go where the link points.
void TestCsvExport::linkIsATakenName()
{
    QTemporaryDir dir, elsewhere;
    // A dangling link: nothing was ever created at its target in the other folder.
    QVERIFY(QFile::link(elsewhere.filePath("fehlt.csv"), dir.filePath("A-x_001.csv")));
    // A second link that points at the first, forming a chain.
    QVERIFY(QFile::link(dir.filePath("A-x_001.csv"), dir.filePath("A-x_002.csv")));
    // Neither link leads to an existing file, yet both count as taken, so 003 is next.
    QCOMPARE(CsvExport::proposeFileName("A", "x", dir.path() + u'/'), QStringLiteral("A-x_003"));
}

QTEST_APPLESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
