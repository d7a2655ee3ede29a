// The Darwin Core Archive of saved records: its tables, its descriptors
// against the text guide's and GBIF's schemas, and its zip file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "DarwinCoreArchive.h"
#include "DarwinCoreCheck.h"
#include "DarwinCorePlace.h"
#include "MapGrid.h"

using namespace DarwinCore;

namespace {

const QUuid Installation = QUuid::fromString(QStringLiteral("{3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}"));

RecordFile::SavedRecord record(const QString &date, const QString &reference, const QString &system)
{
    RecordFile::SavedRecord r;
    r.date = date;
    r.spatialReference = reference;
    r.systemCode = system;
    r.locality = QStringLiteral("Wegrand am Bach");
    r.observers = QStringLiteral("Müller, Hans; Schäfer, Jürgen");
    r.radius = QStringLiteral("25");
    r.sampleType = QStringLiteral("Florist. Kartierung");
    r.description = QStringLiteral("sonnig\tam\nHang");
    r.altitude = QStringLiteral("450-300");
    r.taxa = {{QStringLiteral("Abies alba"), QStringLiteral("*"), QStringLiteral("am Weg"), QStringLiteral("5")},
              {QStringLiteral("Achillea millefolium ssp. sudetica"), QStringLiteral("2"), QString(),
               QStringLiteral("ca. 50")}};
    return r;
}

QList<SourceRecord> threeRecords()
{
    return {
        {QStringLiteral("a.csv"),
         record(QStringLiteral("01.05.2010"), QStringLiteral("49,45187N;6,66071E"), QStringLiteral("LTLN"))},
        {QStringLiteral("b.csv"),
         record(QStringLiteral("01.04.2024-03.04.2024"), *MapGrid::gaussKrueger({50.1, 8.2}, 3),
                QStringLiteral("GKr3"))},
        {QStringLiteral("c.csv"), record(QStringLiteral("06.2011"), QStringLiteral("5408/1"), QStringLiteral("QQQ"))},
        {QStringLiteral("kaputt.csv"),
         record(QStringLiteral("01.05.2010"), QStringLiteral("irgendwo"), QStringLiteral("LTLN"))}};
}

Dataset dataset()
{
    Dataset d;
    d.title = QStringLiteral("Flora am Bach <2010–2024> & mehr");
    d.abstract = QStringLiteral("Aufnahmen der Arbeitsgruppe.");
    d.creator = QStringLiteral("Müller, Hans");
    d.contactEmail = QStringLiteral("hans@example.org");
    d.rightsHolder = QStringLiteral("Arbeitsgruppe Flora");
    d.published = QDate(2026, 12, 13);
    return d;
}

QList<QStringList> rowsOf(const QByteArray &table)
{
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(table).split(u'\n', Qt::SkipEmptyParts))
        rows.append(line.split(u'\t'));
    return rows;
}

} // namespace

class TestDarwinCoreArchive : public QObject {
    Q_OBJECT
private slots:
    void tables();
    void asGbifReadsThem_data();
    void asGbifReadsThem();
    void sameRecordsSameBytes();
    void descriptorsValidate();
    void zipHoldsTheFourFiles();
};

void TestDarwinCoreArchive::tables()
{
    const Archive archive = buildArchive(threeRecords(), Installation, dataset());
    QCOMPARE(archive.events, 3);
    QCOMPARE(archive.occurrences, 6);
    QCOMPARE(archive.leftOut, QStringList{"kaputt.csv (der Raumbezug ist keiner)"});
    QVERIFY(!archive.eventTxt.startsWith("\xEF\xBB\xBF"));

    const QList<QStringList> events = rowsOf(archive.eventTxt);
    QCOMPARE(events.size(), 4);
    QCOMPARE(events[0], eventTerms());
    const auto at = [&](int row, const char *term) { return events[row][eventTerms().indexOf(QLatin1String(term))]; };
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(events[row].size(), eventTerms().size());
        QVERIFY(at(row, "eventID").startsWith("urn:uuid:"));
        QCOMPARE(at(row, "recordedBy"), QStringLiteral("Müller, Hans | Schäfer, Jürgen"));
        QCOMPARE(at(row, "eventRemarks"), QStringLiteral("sonnig am Hang")); // tab and line end as blanks
        QCOMPARE(at(row, "minimumElevationInMeters"), QStringLiteral("300"));
        QCOMPARE(at(row, "maximumElevationInMeters"), QStringLiteral("450"));
        QCOMPARE(at(row, "geodeticDatum"), QStringLiteral("EPSG:4326"));
        QCOMPARE(at(row, "countryCode"), QStringLiteral("DE"));
        QCOMPARE(at(row, "license"), licenceUrl(Licence::CcBy4));
    }
    QCOMPARE(at(1, "eventDate"), QStringLiteral("2010-05-01"));
    QCOMPARE(at(1, "day"), QStringLiteral("01"));
    QCOMPARE(at(1, "decimalLatitude"), QStringLiteral("49.4518700"));
    QCOMPARE(at(1, "coordinateUncertaintyInMeters"), QStringLiteral("25"));
    QCOMPARE(at(2, "eventDate"), QStringLiteral("2024-04-01/2024-04-03"));
    QCOMPARE(at(2, "year"), QString());
    QCOMPARE(at(2, "verbatimSRS"), QStringLiteral("EPSG:31467"));
    QVERIFY(qAbs(at(2, "decimalLatitude").toDouble() - 50.1) < 1e-6);
    QCOMPARE(at(3, "eventDate"), QStringLiteral("2011-06"));
    QVERIFY(at(3, "footprintWKT").startsWith("POLYGON (("));
    QCOMPARE(at(3, "footprintSRS"), QStringLiteral("EPSG:4326"));
    QCOMPARE(at(3, "coordinateUncertaintyInMeters").toInt(), placeOf("5408/1", "QQQ", QString())->uncertaintyMetres);

    const QList<QStringList> occurrences = rowsOf(archive.occurrenceTxt);
    QCOMPARE(occurrences.size(), 7);
    QCOMPARE(occurrences[0], occurrenceTerms());
    const auto occ = [&](int row, const char *term) {
        return occurrences[row][occurrenceTerms().indexOf(QLatin1String(term))];
    };
    QCOMPARE(occ(1, "eventID"), at(1, "eventID"));
    QCOMPARE(occ(6, "eventID"), at(3, "eventID"));
    QCOMPARE(occ(1, "basisOfRecord"), QStringLiteral("HumanObservation"));
    QCOMPARE(occ(1, "individualCount"), QStringLiteral("5"));
    QCOMPARE(occ(1, "occurrenceRemarks"), QStringLiteral("am Weg"));
    QCOMPARE(occ(1, "dynamicProperties"), QStringLiteral("{\"status\":\"*\"}"));
    QCOMPARE(occ(2, "taxonRank"), QStringLiteral("subspecies"));
    QCOMPARE(occ(2, "individualCount"), QString());
    QCOMPARE(occ(2, "organismQuantity"), QStringLiteral("ca. 50"));
    QVERIFY(occ(1, "occurrenceID") != occ(3, "occurrenceID")); // the same taxon in two records
}

// What GBIF's checks flag: an interval with an open end (ISO 8601-2), a
// count of 0 beside "present". What is known goes as ISO 8601-1, the
// record's own words beside it.
void TestDarwinCoreArchive::asGbifReadsThem_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("eventDate");
    QTest::addColumn<QString>("remark"); // what eventRemarks adds to the description
    QTest::addColumn<QString>("status");
    QTest::newRow("day") << "01.05.2010"
                         << "5"
                         << "2010-05-01"
                         << ""
                         << "present";
    QTest::newRow("period") << "01.04.2024-03.04.2024"
                            << "ca. 5"
                            << "2024-04-01/2024-04-03"
                            << ""
                            << "present";
    QTest::newRow("open end") << "2009-"
                              << "1"
                              << "2009"
                              << "Zeitraum \"2009-\": Beginn 2009, Ende offen"
                              << "present";
    QTest::newRow("open start") << "-06.2009"
                                << "1"
                                << "2009-06"
                                << "Zeitraum \"-06.2009\": Ende 2009-06, Beginn offen"
                                << "present";
    QTest::newRow("count 0") << "01.05.2010"
                             << "0"
                             << "2010-05-01"
                             << ""
                             << "absent";
    QTest::newRow("count 00") << "01.05.2010"
                              << " 00 "
                              << "2010-05-01"
                              << ""
                              << "absent";
}

void TestDarwinCoreArchive::asGbifReadsThem()
{
    QFETCH(QString, date);
    QFETCH(QString, count);
    QFETCH(QString, eventDate);
    QFETCH(QString, remark);
    QFETCH(QString, status);
    RecordFile::SavedRecord r = record(date, QStringLiteral("5408/1"), QStringLiteral("QQQ"));
    r.taxa = {{QStringLiteral("Abies alba"), QString(), QString(), count}};
    const Archive archive = buildArchive({{QStringLiteral("a.csv"), r}}, Installation, dataset());
    const QStringList event = rowsOf(archive.eventTxt).value(1);
    const auto at = [&](const char *term) { return event.value(eventTerms().indexOf(QLatin1String(term))); };
    QCOMPARE(at("eventDate"), eventDate);
    QVERIFY(!at("eventDate").contains(".."));
    QCOMPARE(at("verbatimEventDate"), date);
    QCOMPARE(at("eventRemarks"),
             remark.isEmpty() ? QStringLiteral("sonnig am Hang") : QStringLiteral("sonnig am Hang; ") + remark);
    const QStringList occurrence = rowsOf(archive.occurrenceTxt).value(1);
    QCOMPARE(occurrence.value(occurrenceTerms().indexOf(QStringLiteral("occurrenceStatus"))), status);
}

void TestDarwinCoreArchive::sameRecordsSameBytes()
{
    const Archive first = buildArchive(threeRecords(), Installation, dataset());
    const Archive again = buildArchive(threeRecords(), Installation, dataset());
    QCOMPARE(again.eventTxt, first.eventTxt);
    QCOMPARE(again.occurrenceTxt, first.occurrenceTxt);
    QCOMPARE(archiveZip(again), archiveZip(first));
}

void TestDarwinCoreArchive::descriptorsValidate()
{
    if (!DarwinCoreCheck::canValidate())
        QSKIP("xmllint or the schemas are not on this machine");
    const Archive archive = buildArchive(threeRecords(), Installation, dataset());
    QCOMPARE(DarwinCoreCheck::schemaErrors(archive.metaXml, DarwinCoreCheck::MetaSchema), QString());
    QCOMPARE(DarwinCoreCheck::schemaErrors(archive.emlXml, DarwinCoreCheck::EmlSchema), QString());
    // Only terms of Darwin Core and Dublin Core, each current.
    QFile versions(DarwinCoreCheck::standardsDir() + QStringLiteral("/dwc-terms/term_versions.csv"));
    QVERIFY(versions.open(QIODevice::ReadOnly));
    const QByteArray list = versions.readAll();
    for (const QString &term : eventTerms() + occurrenceTerms()) {
        const QByteArray iri = termIri(term).toUtf8();
        QVERIFY2(list.contains("," + iri + ",") || list.contains(iri + ","), iri.constData());
    }
}

void TestDarwinCoreArchive::zipHoldsTheFourFiles()
{
    const Archive archive = buildArchive(threeRecords(), Installation, dataset());
    const QMap<QString, QByteArray> files = DarwinCoreCheck::unzipStored(archiveZip(archive));
    QCOMPARE(files.keys(), QStringList({"eml.xml", "event.txt", "meta.xml", "occurrence.txt"}));
    QCOMPARE(files["event.txt"], archive.eventTxt);
    QCOMPARE(files["occurrence.txt"], archive.occurrenceTxt);
    QCOMPARE(files["meta.xml"], archive.metaXml);
    // Where an unzip program is at hand, it agrees (names, sizes, checksums).
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return;
    QTemporaryDir dir;
    QFile zip(dir.filePath("a.zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(archiveZip(archive));
    zip.close();
    QProcess test;
    test.start(unzip, {"-t", zip.fileName()});
    QVERIFY(test.waitForFinished(60000));
    QVERIFY2(test.exitCode() == 0, test.readAllStandardOutput().constData());
}

QTEST_GUILESS_MAIN(TestDarwinCoreArchive)
#include "tst_darwincorearchive.moc"
