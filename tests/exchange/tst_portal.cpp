// Sending records to a warehouse that answers as the recorded one did: each
// record one sample in the shapes it took, nothing sent twice (also after a
// run killed at any moment), changes put over their sample, and every
// failure said per record.
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/types.h>
#include <unistd.h>

#include "DarwinCoreTerms.h"
#include "ElevationServer.h"
#include "FakeWarehouse.h"
#include "PortalReview.h"
#include "PortalSend.h"
#include "PortalTaxa.h"
#include "RecordFile.h"
#include "WarehouseClient.h"

using namespace Indicia;
using Kind = RecordResult::Kind;

namespace {

const QUuid Installation = QUuid::fromString(QStringLiteral("{3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}"));

PortalSettings settings(const QString &url)
{
    PortalSettings s;
    s.url = url;
    s.websiteId = 1;
    s.userId = 1;
    s.surveyId = 1;
    s.taxonListId = 1;
    s.altitudeAttribute = QStringLiteral("smpAttr:21");
    s.countAttribute = QStringLiteral("occAttr:3");
    return s;
}

RecordToSend toSend(const QString &fileName, const QString &date, const QString &reference, const QString &system,
                    const QStringList &taxa)
{
    RecordFile::SavedRecord r;
    r.date = date;
    r.spatialReference = reference;
    r.systemCode = system;
    r.locality = QStringLiteral("Feuchtwiese am Mühlbach");
    r.observers = QStringLiteral("Müller, Anna; Weiß, Jörg");
    r.altitude = QStringLiteral("240");
    r.sampleType = QStringLiteral("Field Observation");
    for (const QString &taxon : taxa)
        r.taxa.append({taxon, QString(), QStringLiteral("am Weg"), QStringLiteral("ca. 10")});
    return {fileName, SendJournal::sha256(RecordFile::fileBytes(r)), r};
}

// An MTB quadrant, Gauss-Krüger strip 3, an LTLN period, and one whose
// taxon the warehouse lacks.
QList<RecordToSend> fourRecords()
{
    return {toSend("quadrant.csv", "17.05.2024", "6505/2", "QQQ", {"Achillea millefolium", "Carex flacca"}),
            toSend("streifen3.csv", "18.05.2024", "3512345;5412345", "GKr3", {"Quercus robur"}),
            toSend("zeitraum.csv", "01.04.2024-15.04.2024", "49,47000N;6,62000E", "LTLN", {"Abies alba"}),
            toSend("buche.csv", "19.05.2024", "6505/2", "QQQ", {"Fagus sylvatica"})};
}

QList<Kind> kinds(const RunOutcome &run)
{
    QList<Kind> out;
    for (const RecordResult &r : run.results)
        out.append(r.kind);
    return out;
}

} // namespace

class TestPortal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sentOnceAndRecognised();
    void changedRecordPutOverItsSample();
    void failuresPerRecord();
    void noConnectionKeepsTheRest();
    void killedAnywhereSentExactlyOnce_data();
    void killedAnywhereSentExactlyOnce();
    void namesWithAuthoritiesAndSynonyms();
    void namesChosenByTheUser();
    void openPeriodsAsRecorded_data();
    void openPeriodsAsRecorded();
    void correctionSendsTheDifferenceOnly();
    void deletedToldFromChangedAndSentAgainOnce();
    void recognisedByItsKeyAndCorrected();
    void correctionWhoseAnswerWasLost();
    void journalThatCannotBeWritten();
    void verificationReadBack();

private:
    QString journalPath() const { return dir_->filePath(SendJournal::FileName); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPortal::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestPortal::sentOnceAndRecognised()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    PortalRun portal(client, Installation, journalPath());
    QList<int> progress;
    const RunOutcome run = portal.send(fourRecords(), [&](int done, int) {
        progress.append(done);
        return true;
    });
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Sent, Kind::Sent, Kind::Sent, Kind::HeldBack}));
    QCOMPARE(run.results[3].message,
             QStringLiteral("Die Aufnahme \"buche.csv\" wird nicht gesendet: Das Portal kennt die Sippe nicht: Fagus "
                            "sylvatica"));
    QCOMPARE(progress, QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(warehouse.created, 3);
    // The samples in the recorded shapes (the warehouse checks them), each
    // with its method, and the Darwin Core archive's identifiers as keys.
    const QJsonObject quadrant = warehouse.bodies.value(25).value("values").toObject();
    QCOMPARE(quadrant.value("entered_sref_system").toString(), QStringLiteral("mtbqqq"));
    QCOMPARE(quadrant.value("sample_method_id").toInt(), 20);
    QCOMPARE(quadrant.value("external_key").toString(), DarwinCore::eventId(Installation, "quadrant.csv"));
    QCOMPARE(warehouse.bodies.value(26).value("values").toObject().value("entered_sref_system").toString(),
             QStringLiteral("31467"));
    QCOMPARE(warehouse.bodies.value(27).value("values").toObject().value("date_type").toString(), QStringLiteral("DD"));
    // Every name asked once in the run.
    QCOMPARE(warehouse.requests.filter("taxa/search").size(), 5);

    // Again: the journal knows them, nothing goes out.
    const int asked = int(warehouse.requests.size());
    const RunOutcome again = PortalRun(client, Installation, journalPath()).send(fourRecords());
    QCOMPARE(kinds(again), QList<Kind>({Kind::AlreadySent, Kind::AlreadySent, Kind::AlreadySent, Kind::HeldBack}));
    QCOMPARE(warehouse.requests.filter("POST").size(), 3);
    QVERIFY(warehouse.requests.size() > asked); // only the unknown taxon is asked again

    // Without the journal the warehouse recognises the keys: no second sample.
    const QByteArray journal = [&] {
        QFile file(journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!journal.contains(warehouse.secret.toUtf8()));
    QVERIFY(QFile::remove(journalPath()));
    const RunOutcome recognised = PortalRun(client, Installation, journalPath()).send(fourRecords());
    QCOMPARE(kinds(recognised), QList<Kind>({Kind::AlreadySent, Kind::AlreadySent, Kind::AlreadySent, Kind::HeldBack}));
    QCOMPARE(warehouse.created, 3);
    const auto rebuilt = SendJournal::read(journalPath());
    QVERIFY(rebuilt);
    QCOMPARE(rebuilt->find(warehouse.url(), "quadrant.csv")->sampleId, QStringLiteral("25"));
    QCOMPARE(rebuilt->find(warehouse.url(), "quadrant.csv")->occurrenceIds.size(), 2);
    QVERIFY(!rebuilt->find(warehouse.url(), "quadrant.csv")->etag.isEmpty());
}

void TestPortal::changedRecordPutOverItsSample()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    QList<RecordToSend> records = fourRecords().mid(0, 1);
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send(records)), QList<Kind>({Kind::Sent}));

    // Corrected and saved back: the same sample, its fields and the new taxon.
    RecordToSend changed = toSend("quadrant.csv", "17.05.2024", "6505/2", "QQQ",
                                  {"Achillea millefolium", "Carex flacca", "Abies alba"});
    changed.record.locality = QStringLiteral("Feuchtwiese, Nordrand");
    changed.sha256 = SendJournal::sha256(RecordFile::fileBytes(changed.record));
    RunOutcome run = PortalRun(client, Installation, journalPath()).send({changed});
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Updated}));
    QCOMPARE(warehouse.created, 1);
    QCOMPARE(warehouse.requests.filter("PUT samples/25").size(), 1);
    QCOMPARE(warehouse.bodies.value(25).value("values").toObject().value("location_name").toString(),
             QStringLiteral("Feuchtwiese, Nordrand"));
    const auto journal = SendJournal::read(journalPath());
    QCOMPARE(journal->find(warehouse.url(), "quadrant.csv")->occurrenceIds.size(), 3);
    QCOMPARE(journal->stateOfHash(warehouse.url(), "quadrant.csv", changed.sha256), SendJournal::State::Sent);

    // Someone changed the sample on the warehouse meanwhile: said, nothing
    // overwritten, and the record stays to be sent.
    QJsonObject other{{"values", QJsonObject{{"comment", "im Portal ergänzt"}}}};
    QCOMPARE(client.send("PUT", "samples/25", other).status, 200);
    changed.record.locality = QStringLiteral("Feuchtwiese, Südrand");
    changed.sha256 = SendJournal::sha256(RecordFile::fileBytes(changed.record));
    run = PortalRun(client, Installation, journalPath()).send({changed});
    QCOMPARE(kinds(run), QList<Kind>({Kind::Stale}));
    QVERIFY2(run.results[0].message.contains("inzwischen geändert"), qPrintable(run.results[0].message));
    QCOMPARE(warehouse.bodies.value(25).value("values").toObject().value("location_name").toString(),
             QStringLiteral("Feuchtwiese, Nordrand"));
    QCOMPARE(SendJournal::read(journalPath())->stateOfHash(warehouse.url(), "quadrant.csv", changed.sha256),
             SendJournal::State::Changed);
}

void TestPortal::failuresPerRecord()
{
    FakeWarehouse warehouse;
    {
        // A wrong password stops the run at once; nothing is recorded.
        WarehouseClient wrong(settings(warehouse.url()), "falsch", 10000);
        const RunOutcome run = PortalRun(wrong, Installation, journalPath()).send(fourRecords());
        QCOMPARE(run.stop, RunOutcome::Stop::Unauthorized);
        QCOMPARE(kinds(run), QList<Kind>(4, Kind::NotSent));
        QVERIFY2(run.stopMessage.contains("Incorrect password for user."), qPrintable(run.stopMessage));
        QVERIFY(!QFile::exists(journalPath()));
    }
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    // The warehouse's HTML page with 200: that record failed, the others go.
    warehouse.htmlOnce = true;
    RunOutcome run = PortalRun(client, Installation, journalPath()).send(fourRecords().mid(0, 2));
    QCOMPARE(kinds(run), QList<Kind>({Kind::Failed, Kind::Sent}));
    QVERIFY2(run.results[0].message.contains("nicht die erwartete"), qPrintable(run.results[0].message));
    QCOMPARE(SendJournal::read(journalPath())->stateOfHash(warehouse.url(), "quadrant.csv", fourRecords()[0].sha256),
             SendJournal::State::NotSent);
    // A refusal in the warehouse's own words, the rest goes on.
    warehouse.answerOnce = "14-post-sample-bad-gridref.json";
    run = PortalRun(client, Installation, journalPath()).send(fourRecords().mid(0, 3));
    QCOMPARE(kinds(run), QList<Kind>({Kind::Rejected, Kind::AlreadySent, Kind::Sent}));
    QCOMPARE(run.results[0].message,
             QStringLiteral("Das Portal lehnt die Aufnahme \"quadrant.csv\" ab: Spatial "
                            "reference is not a recognisable grid square."));
}

void TestPortal::noConnectionKeepsTheRest()
{
    // A warehouse that does not answer within the limit, then one gone.
    ElevationServer silent;
    silent.answer = false;
    WarehouseClient slow(settings(QStringLiteral("http://%1/").arg(silent.host())), "geheim", 1000);
    RunOutcome run = PortalRun(slow, Installation, journalPath()).send(fourRecords());
    QCOMPARE(run.stop, RunOutcome::Stop::NoConnection);
    QCOMPARE(kinds(run), QList<Kind>(4, Kind::NotSent));
    QVERIFY2(run.results[3].message.contains("keine Antwort des Portals innerhalb von 1 Sekunden"),
             qPrintable(run.results[3].message));

    // "Abbrechen" ends the request that waits, not after its limit: the
    // run says it was cancelled, not that the portal did not answer.
    WarehouseClient patient(settings(QStringLiteral("http://%1/").arg(silent.host())), "geheim", 120000);
    int asked = 0;
    patient.setCancelled([&] { return ++asked > 3; });
    run = PortalRun(patient, Installation, journalPath()).send(fourRecords());
    QCOMPARE(run.stop, RunOutcome::Stop::Cancelled);
    QCOMPARE(run.results[0].message, QStringLiteral("abgebrochen"));

    // A portal that moved: its new address named, the password not sent there.
    ElevationServer moved;
    moved.location = "https://neu.example.org/index.php/services/rest/taxa/search?x=1";
    WarehouseClient redirected(settings(QStringLiteral("http://%1/").arg(moved.host())), "geheim", 5000);
    run = PortalRun(redirected, Installation, journalPath()).send(fourRecords().mid(0, 1));
    QCOMPARE(run.stop, RunOutcome::Stop::NoConnection);
    QCOMPARE(run.stopMessage,
             QStringLiteral("Das Portal ist umgezogen: Es verweist auf "
                            "https://neu.example.org/index.php/services/rest/taxa/search. Bitte die "
                            "Adresse unter \"Portal einrichten…\" prüfen."));
    QCOMPARE(moved.paths.size(), 1);

    const quint16 port = silent.port();
    silent.stop();
    WarehouseClient gone(settings(QStringLiteral("http://127.0.0.1:%1/").arg(port)), "geheim", 5000);
    run = PortalRun(gone, Installation, journalPath()).send(fourRecords());
    QCOMPARE(run.stop, RunOutcome::Stop::NoConnection);
    QCOMPARE(run.results[0].message, QStringLiteral("keine Verbindung zum Portal"));
}

void TestPortal::killedAnywhereSentExactlyOnce_data()
{
    QTest::addColumn<int>("killAfter"); // the answer to the n-th sample after which the run is killed
    QTest::newRow("after the first answer") << 1;
    QTest::newRow("after the second answer") << 2;
    QTest::newRow("after the last answer") << 3;
}

void TestPortal::killedAnywhereSentExactlyOnce()
{
    QFETCH(int, killAfter);
    FakeWarehouse warehouse;
    int answers = 0;
    QProcess child;
    // The kill lands while the child reads the answer or writes its journal.
    warehouse.afterSample = [&](int) {
        if (++answers == killAfter && child.processId() > 0)
            ::kill(pid_t(child.processId()), SIGKILL);
    };
    const QStringList args = {"--send", warehouse.url(), warehouse.secret, journalPath()};
    for (int run = 0; run < 2; ++run) {
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
        if (run == 0)
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(warehouse.created, 3);
    QCOMPARE(QSet<QString>(warehouse.samples.cbegin(), warehouse.samples.cend()).size(), 3);
    const auto journal = SendJournal::read(journalPath());
    QVERIFY2(journal, qPrintable(journal.reason()));
    for (const RecordToSend &record : fourRecords().mid(0, 3)) {
        QCOMPARE(journal->stateOfHash(warehouse.url(), record.fileName, record.sha256), SendJournal::State::Sent);
        QCOMPARE(warehouse.samples.value(journal->find(warehouse.url(), record.fileName)->sampleId.toInt()),
                 DarwinCore::eventId(Installation, record.fileName));
    }
}

void TestPortal::namesWithAuthoritiesAndSynonyms()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    const RunOutcome run = PortalRun(client, Installation, journalPath())
                               .send({toSend("autoren.csv", "17.05.2024", "6505/2", "QQQ",
                                             {"Abies alba Mill.", "Quercus pedunculata Ehrh. ex Hoffm.",
                                              "Quercus robur", "Quercus robur Mill."})});
    QCOMPARE(warehouse.faults, QStringList());
    // A wrong authority is no name of the list: the record waits for the
    // user's choice, and says which name.
    QCOMPARE(kinds(run), QList<Kind>({Kind::HeldBack}));
    QCOMPARE(run.results[0].unknownTaxa, QStringList({"Quercus robur Mill."}));
    // The recorded query forms: as written first, then with the authorities.
    QVERIFY(
        warehouse.requests.contains("GET taxa/search?searchQuery=Abies+alba+Mill.&taxon_list_id=1&searchAuthors=true"));
    QVERIFY(warehouse.requests.contains("GET taxa/search?searchQuery=Abies+alba+Mill.&taxon_list_id=1"));
    QVERIFY(warehouse.requests.contains("GET taxa/search?searchQuery=Quercus+robur&taxon_list_id=1"));
    QVERIFY(
        !warehouse.requests.contains("GET taxa/search?searchQuery=Quercus+robur&taxon_list_id=1&searchAuthors=true"));

    const RunOutcome sent = PortalRun(client, Installation, journalPath())
                                .send({toSend(
                                    "autoren.csv", "17.05.2024", "6505/2", "QQQ",
                                    {"Abies alba Mill.", "Quercus pedunculata Ehrh. ex Hoffm.", "Quercus robur"})});
    QCOMPARE(kinds(sent), QList<Kind>({Kind::Sent}));
    QList<int> ids;
    for (const QJsonValue &o : warehouse.bodies.value(25).value("occurrences").toArray())
        ids.append(o.toObject().value("values").toObject().value("taxa_taxon_list_id").toInt());
    // The synonym as the list holds it; the accepted name where both match.
    QCOMPARE(ids, QList<int>({10, 6, 5}));
}

void TestPortal::namesChosenByTheUser()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    PortalTaxa choices;
    choices.set(warehouse.url(), 1, "Carex flava agg.", {13, "Carex flava L."});
    choices.set(warehouse.url(), 1, "Moos spec.", {});
    // Another portal's and another list's choices are not this one's.
    choices.set(warehouse.url(), 2, "Fagus sylvatica", {8, "Carex flacca Schreb."});
    choices.set("https://anderes.example/", 1, "Fagus sylvatica", {8, "Carex flacca Schreb."});
    const QString path = dir_->filePath(PortalTaxa::FileName);
    QVERIFY(choices.write(path));
    const auto read = PortalTaxa::read(path);
    QVERIFY2(read, qPrintable(read.reason()));
    QCOMPARE(*read, choices);

    PortalRun portal(client, Installation, journalPath());
    portal.setTaxonChoices(*read);
    const RunOutcome run = portal.send(
        {toSend("gewaehlt.csv", "17.05.2024", "6505/2", "QQQ", {"Carex flava agg.", "Moos spec."}),
         toSend("buche.csv", "17.05.2024", "6505/2", "QQQ", {"Fagus sylvatica"})});
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Sent, Kind::HeldBack}));
    QCOMPARE(run.results[0].notSent, QStringList({"die Sippe \"Moos spec.\" (nicht senden)"}));
    QCOMPARE(warehouse.occurrencesOf(25).size(), 1);
    QCOMPARE(warehouse.occurrencesOf(25)[0].toObject().value("values").toObject().value("taxa_taxon_list_id"),
             QJsonValue("13"));
    QCOMPARE(warehouse.requests.filter("Carex").size(), 0); // a chosen name is not searched
    // A taxon not to be sent is named, and the record is in step: sending
    // again would not change it.
    const QByteArray chosenHash =
        toSend("gewaehlt.csv", "17.05.2024", "6505/2", "QQQ", {"Carex flava agg.", "Moos spec."}).sha256;
    QCOMPARE(SendJournal::read(journalPath())->stateOfHash(warehouse.url(), "gewaehlt.csv", chosenHash),
             SendJournal::State::Sent);

    // The candidates a chooser offers for a name the list lacks.
    QCOMPARE(candidateQueries("Carex flavescens"), QStringList({"Carex fla", "Carex", "Car"}));
    QCOMPARE(candidateQueries("Bufo"), QStringList({"Bufo", "Buf"}));
    QCOMPARE(candidateQueries("Poa"), QStringList({"Poa"}));
    // A genus written a little wrong: its first letters find the list's
    // names, the nearest first.
    const auto near = taxonCandidates(client, "Carx flacca");
    QVERIFY2(near, qPrintable(near.reason()));
    QVERIFY(!near->isEmpty());
    QCOMPARE(near->constFirst().label(), QStringLiteral("Carex flacca Schreb."));
    const HttpAnswer answer = client.get(taxonSearchResource(candidateQueries("Carex flavescens")[0], 1));
    const auto rows = readTaxonRows(answer.body);
    QVERIFY(rows);
    QStringList labels;
    for (const PortalTaxon &row : *rows)
        labels.append(row.label());
    QCOMPARE(labels, QStringList({"Carex flacca Schreb.", "Carex flava L."}));

    // A file that is none of ours is refused and named, never taken as empty.
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("Fagus sylvatica\t13\n");
    damaged.close();
    const auto refused = PortalTaxa::read(path);
    QVERIFY(!refused);
    QVERIFY2(refused.reason().contains("beschädigt"), qPrintable(refused.reason()));
}

void TestPortal::openPeriodsAsRecorded_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("recorded"); // the exchange whose date values the sample takes
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("from a year") << "2019-"
                                 << "90-post-sample-year-from-end-null.json"
                                 << "2019-01-01"
                                 << "";
    QTest::newRow("from a day") << "12.05.2019-"
                                << "90-post-sample-year-from-end-null.json"
                                << "2019-01-01"
                                << "";
    QTest::newRow("until a year") << "-2018"
                                  << "91-post-sample-year-to-start-null.json"
                                  << ""
                                  << "2018-12-31";
    QTest::newRow("until a month") << "-06.2018"
                                   << "91-post-sample-year-to-start-null.json"
                                   << ""
                                   << "2018-12-31";
}

void TestPortal::openPeriodsAsRecorded()
{
    QFETCH(QString, date);
    QFETCH(QString, recorded);
    QFETCH(QString, start);
    QFETCH(QString, end);
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    const RunOutcome run = PortalRun(client, Installation, journalPath())
                               .send({toSend("offen.csv", date, "6505/2", "QQQ", {"Bufo bufo"})});
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Sent}));
    const QJsonObject sent = warehouse.bodies.value(25).value("values").toObject();
    const QJsonObject shape =
        FakeWarehouse::recorded(recorded).value("request_body").toObject().value("values").toObject();
    for (const char *key : {"date_start", "date_end", "date_type"}) {
        QVERIFY2(sent.contains(key), key);
        QCOMPARE(sent.value(key).type(), shape.value(key).type());
    }
    QCOMPARE(sent.value("date_type"), shape.value("date_type"));
    QCOMPARE(sent.value("date_start").toString(), start);
    QCOMPARE(sent.value("date_end").toString(), end);
    // Read back, the portal holds what the file holds: nothing more to send.
    RecordToSend again = toSend("offen.csv", date, "6505/2", "QQQ", {"Bufo bufo"});
    QVERIFY(QFile::remove(journalPath()));
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({again})), QList<Kind>({Kind::AlreadySent}));
    QCOMPARE(warehouse.requests.filter("PUT").size(), 0);
}

void TestPortal::correctionSendsTheDifferenceOnly()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    RecordToSend record = toSend("korrektur.csv", "12.06.2024", "6505/2", "QQQ",
                                 {"Achillea millefolium", "Carex flacca", "Quercus robur"});
    record.record.description = QStringLiteral("am Hang unter Eichen");
    record.sha256 = SendJournal::sha256(RecordFile::fileBytes(record.record));
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({record})), QList<Kind>({Kind::Sent}));
    const auto sentFirst = SendJournal::read(journalPath());
    const Sent *first = sentFirst->find(warehouse.url(), "korrektur.csv");
    const QString achillea = first->occurrenceIds.value("Achillea millefolium");
    const QString quercus = first->occurrenceIds.value("Quercus robur");
    // A verifier accepts the oak meanwhile: its verification must stay.
    warehouse.verify(quercus.toInt(), "V", "1", "Bestätigt.");

    // The description emptied, one count changed, Carex removed.
    RecordToSend corrected = record;
    corrected.record.description.clear();
    corrected.record.taxa = {record.record.taxa[0], record.record.taxa[2]};
    corrected.record.taxa[0].count = QStringLiteral("30");
    corrected.sha256 = SendJournal::sha256(RecordFile::fileBytes(corrected.record));
    const int before = int(warehouse.requests.size());
    const RunOutcome run = PortalRun(client, Installation, journalPath()).send({corrected});
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Updated}));
    QCOMPARE(run.results[0].notSent, QStringList());
    const QStringList asked = warehouse.requests.mid(before);
    QCOMPARE(asked.filter("PUT").size(), 1);
    QCOMPARE(asked.filter("POST").size(), 0);
    // Exactly the recorded shapes: the comment cleared with "" (100), the
    // count by the occurrence's id (112), the removal {id, deleted} (114).
    const QJsonObject expected{
        {"values", QJsonObject{{"comment", ""}}},
        {"occurrences",
         QJsonArray{QJsonObject{{"values", QJsonObject{{"id", achillea.toInt()}, {"occAttr:3", "30"}}}},
                    QJsonObject{
                        {"values",
                         QJsonObject{{"id", first->occurrenceIds.value("Carex flacca").toInt()}, {"deleted", "t"}}}}}}};
    QCOMPARE(QJsonDocument(warehouse.lastPut).toJson(), QJsonDocument(expected).toJson());
    QCOMPARE(warehouse.valuesOf(25).value("comment"), QJsonValue());
    QCOMPARE(warehouse.occurrencesOf(25).size(), 2);
    for (const QJsonValue &o : warehouse.occurrencesOf(25))
        if (o.toObject().value("values").toObject().value("id").toString() == quercus)
            QCOMPARE(o.toObject().value("values").toObject().value("record_status"), QJsonValue("V"));
    const auto journal = SendJournal::read(journalPath());
    QCOMPARE(journal->stateOfHash(warehouse.url(), "korrektur.csv", corrected.sha256), SendJournal::State::Sent);
    QCOMPARE(journal->find(warehouse.url(), "korrektur.csv")->occurrenceIds.keys(),
             QStringList({"Achillea millefolium", "Quercus robur"}));

    // A name corrected in the file changes the occurrence's taxon by its id
    // (119), and so does a name chosen anew for the portal; saving the same
    // file again sends nothing.
    const auto retaxoned = [&](int taxon) {
        return QByteArray(R"({"occurrences":[{"values":{"id":)") + quercus.toUtf8() + R"(,"taxa_taxon_list_id":)"
            + QByteArray::number(taxon) + R"(}}],"values":{}})";
    };
    corrected.record.taxa[1].name = QStringLiteral("Carex flava");
    corrected.sha256 = SendJournal::sha256(RecordFile::fileBytes(corrected.record));
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({corrected})), QList<Kind>({Kind::Updated}));
    QCOMPARE(QJsonDocument(warehouse.lastPut).toJson(QJsonDocument::Compact), retaxoned(13));
    PortalRun chosen(client, Installation, journalPath());
    PortalTaxa choices;
    choices.set(warehouse.url(), 1, "Carex flava", {12, "Carex acuta L."});
    chosen.setTaxonChoices(choices);
    corrected.record.description = QStringLiteral("Name neu zugeordnet");
    corrected.sha256 = SendJournal::sha256(RecordFile::fileBytes(corrected.record));
    QCOMPARE(kinds(chosen.send({corrected})), QList<Kind>({Kind::Updated}));
    QCOMPARE(warehouse.lastPut.value("occurrences"),
             QJsonDocument::fromJson(retaxoned(12)).object().value("occurrences"));
    QCOMPARE(kinds(chosen.send({corrected})), QList<Kind>({Kind::AlreadySent}));
    QCOMPARE(warehouse.created, 1);
}

void TestPortal::deletedToldFromChangedAndSentAgainOnce()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    QList<RecordToSend> records = {toSend("geloescht.csv", "15.05.2024", "6505/2", "QQQ", {"Abies alba"}),
                                   toSend("geaendert.csv", "15.05.2024", "6505/2", "QQQ", {"Bufo bufo"})};
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send(records)),
             QList<Kind>({Kind::Sent, Kind::Sent}));
    warehouse.deleteSample(25);
    warehouse.changeInPortal(26, "comment", "im Portal ergänzt");
    for (RecordToSend &record : records) {
        record.record.description = QStringLiteral("Nembra-Stand");
        record.sha256 = SendJournal::sha256(RecordFile::fileBytes(record.record));
    }
    RunOutcome run = PortalRun(client, Installation, journalPath()).send(records);
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Deleted, Kind::Stale}));
    QVERIFY2(run.results[0].message.contains("im Portal gelöscht"), qPrintable(run.results[0].message));
    auto journal = SendJournal::read(journalPath());
    QCOMPARE(journal->stateOfHash(warehouse.url(), "geloescht.csv", records[0].sha256), SendJournal::State::Deleted);
    QCOMPARE(journal->stateOfHash(warehouse.url(), "geaendert.csv", records[1].sha256), SendJournal::State::Changed);

    // Not asked to send it again: it stays deleted, nothing goes out.
    const int posts = int(warehouse.requests.filter("POST").size());
    run = PortalRun(client, Installation, journalPath()).send(records.mid(0, 1));
    QCOMPARE(kinds(run), QList<Kind>({Kind::Deleted}));
    QCOMPARE(warehouse.requests.filter("POST").size(), posts);

    // Asked: a new sample under a new key, once; a second run sends nothing.
    PortalRun again(client, Installation, journalPath());
    again.setSendAgain({"geloescht.csv"});
    QCOMPARE(kinds(again.send(records.mid(0, 1))), QList<Kind>({Kind::Sent}));
    QCOMPARE(kinds(again.send(records.mid(0, 1))), QList<Kind>({Kind::AlreadySent}));
    QCOMPARE(warehouse.created, 3);
    const QString ownKey = DarwinCore::eventId(Installation, "geloescht.csv");
    QCOMPARE(warehouse.samples.value(27), ownKey + "#2");
    journal = SendJournal::read(journalPath());
    QCOMPARE(journal->find(warehouse.url(), "geloescht.csv")->key, ownKey + "#2");
    QCOMPARE(journal->stateOfHash(warehouse.url(), "geloescht.csv", records[0].sha256), SendJournal::State::Sent);

    // Without the journal the new key is unknown, the old one points at
    // the deleted sample: said as deleted, never "schon gesendet".
    QVERIFY(QFile::remove(journalPath()));
    run = PortalRun(client, Installation, journalPath()).send(records.mid(0, 1));
    QCOMPARE(kinds(run), QList<Kind>({Kind::Deleted}));
    QCOMPARE(warehouse.created, 3);
}

void TestPortal::recognisedByItsKeyAndCorrected()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    RecordToSend record = toSend("verloren.csv", "17.05.2024", "6505/2", "QQQ", {"Achillea millefolium"});
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({record})), QList<Kind>({Kind::Sent}));
    // The answer was lost (no journal), and the record corrected since.
    QVERIFY(QFile::remove(journalPath()));
    record.record.description = QStringLiteral("ergänzt");
    record.record.taxa.append({"Carex flacca", QString(), QString(), QStringLiteral("5")});
    record.sha256 = SendJournal::sha256(RecordFile::fileBytes(record.record));
    const RunOutcome run = PortalRun(client, Installation, journalPath()).send({record});
    QCOMPARE(warehouse.faults, QStringList());
    QCOMPARE(kinds(run), QList<Kind>({Kind::Updated}));
    QVERIFY(run.results[0].recognised);
    QCOMPARE(warehouse.created, 1);
    QCOMPARE(warehouse.valuesOf(25).value("comment"), QJsonValue("ergänzt"));
    QCOMPARE(warehouse.occurrencesOf(25).size(), 2);
    const auto journal = SendJournal::read(journalPath());
    QCOMPARE(journal->stateOfHash(warehouse.url(), "verloren.csv", record.sha256), SendJournal::State::Sent);
    QCOMPARE(journal->find(warehouse.url(), "verloren.csv")->occurrenceIds.size(), 2);

    // Lost again, and Carex taken out of the file since: without the
    // journal the portal's Carex cannot be told from one added there, so it
    // stays, is named, and the record stays "geändert".
    QVERIFY(QFile::remove(journalPath()));
    record.record.taxa.removeLast();
    record.sha256 = SendJournal::sha256(RecordFile::fileBytes(record.record));
    const RunOutcome again = PortalRun(client, Installation, journalPath()).send({record});
    QCOMPARE(kinds(again), QList<Kind>({Kind::AlreadySent}));
    QCOMPARE(again.results[0].notSent,
             QStringList({"das Entfernen der Sippe \"Carex flacca\" (das Portal führt sie in dieser Aufnahme)"}));
    QCOMPARE(warehouse.occurrencesOf(25).size(), 2);
    QCOMPARE(SendJournal::read(journalPath())->stateOfHash(warehouse.url(), "verloren.csv", record.sha256),
             SendJournal::State::Changed);
}

// The answer to a correction lost (the run killed after the warehouse saved
// it): the journal keeps the old ETag, but the portal holds what the file
// holds. Taken as in step, not as "changed in the portal".
void TestPortal::correctionWhoseAnswerWasLost()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    RecordToSend record = toSend("verloren.csv", "17.05.2024", "6505/2", "QQQ", {"Abies alba"});
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({record})), QList<Kind>({Kind::Sent}));
    QFile journal(journalPath());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray before = journal.readAll();
    journal.close();
    record.record.description = QStringLiteral("korrigiert");
    record.sha256 = SendJournal::sha256(RecordFile::fileBytes(record.record));
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({record})), QList<Kind>({Kind::Updated}));
    // The journal as before the correction's answer.
    QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(before);
    journal.close();
    const int puts = int(warehouse.requests.filter("PUT").size());
    const RunOutcome run = PortalRun(client, Installation, journalPath()).send({record});
    QCOMPARE(kinds(run), QList<Kind>({Kind::AlreadySent}));
    QCOMPARE(warehouse.requests.filter("PUT").size(), puts);
    QCOMPARE(SendJournal::read(journalPath())->stateOfHash(warehouse.url(), "verloren.csv", record.sha256),
             SendJournal::State::Sent);
}

void TestPortal::journalThatCannotBeWritten()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    // A journal whose folder is a file: not even root writes it. The run
    // stops before its first request.
    QFile blocker(dir_->filePath("kein-ordner"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunOutcome run = PortalRun(client, Installation, dir_->filePath("kein-ordner/Nembra-Gesendet.json"))
                         .send(fourRecords());
    QCOMPARE(run.stop, RunOutcome::Stop::Journal);
    QCOMPARE(kinds(run), QList<Kind>(4, Kind::NotSent));
    QCOMPARE(warehouse.requests, QStringList());

    // Unwritable from the second record on: the first counts as sent.
    int answers = 0;
    warehouse.afterSample = [&](int) {
        if (++answers == 1) {
            QFile::remove(journalPath());
            QDir().mkdir(journalPath()); // the journal's place taken by a folder
        }
    };
    run = PortalRun(client, Installation, journalPath()).send(fourRecords().mid(0, 2));
    QCOMPARE(run.stop, RunOutcome::Stop::Journal);
    QCOMPARE(kinds(run), QList<Kind>({Kind::Sent, Kind::NotSent}));
    QCOMPARE(warehouse.created, 1);
}

void TestPortal::verificationReadBack()
{
    FakeWarehouse warehouse;
    WarehouseClient client(settings(warehouse.url()), warehouse.secret, 10000);
    const QList<RecordToSend> records = {
        toSend("geprueft.csv", "17.05.2024", "6505/2", "QQQ", {"Abies alba", "Quercus robur", "Bufo bufo"}),
        toSend("offen.csv", "18.05.2024", "6505/2", "QQQ", {"Carex flacca"})};
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send(records)),
             QList<Kind>({Kind::Sent, Kind::Sent}));
    const auto journal = SendJournal::read(journalPath());
    const Sent *checked = journal->find(warehouse.url(), "geprueft.csv");
    // As recorded (142–148): one accepted, one rejected with the reason.
    warehouse.verify(checked->occurrenceIds.value("Abies alba").toInt(), "V", "1",
                     "Bestätigt: Weiß-Tanne, Nadeln unterseits mit zwei weißen Streifen.");
    warehouse.verify(checked->occurrenceIds.value("Quercus robur").toInt(), "R", "",
                     "Abgelehnt: nach dem Foto Quercus petraea, nicht Quercus robur.");
    const int before = int(warehouse.requests.size());
    const ReviewRun run = readReviews(client, *journal, {"geprueft.csv", "offen.csv", "nie-gesendet.csv"});
    QVERIFY(!run.stopped);
    QCOMPARE(run.failures, QStringList());
    QCOMPARE(run.reviews.keys(), QStringList({"geprueft.csv", "offen.csv"}));
    const Review &review = run.reviews["geprueft.csv"];
    QCOMPARE(review.state, Verification::Rejected);
    QCOMPARE(review.taxa.value("Abies alba"), Verification::Accepted);
    QCOMPARE(review.taxa.value("Bufo bufo"), Verification::Open);
    QCOMPARE(
        review.comments,
        QStringList({"Abies alba: core admin: Bestätigt: Weiß-Tanne, Nadeln unterseits mit zwei weißen Streifen.",
                     "Quercus robur: core admin: Abgelehnt: nach dem Foto Quercus petraea, nicht Quercus robur."}));
    QCOMPARE(run.reviews["offen.csv"].state, Verification::Open);
    // One read a record, and the comments only of the decided occurrences.
    const QStringList asked = warehouse.requests.mid(before);
    QCOMPARE(asked.filter("occurrences?sample_id=").size(), 2);
    QCOMPARE(asked.filter("occurrence-comments").size(), 2);

    // Kept beside the settings and read back the same.
    ReviewFile file;
    for (auto it = run.reviews.constBegin(); it != run.reviews.constEnd(); ++it)
        file.set(warehouse.url(), it.key(), it.value());
    const QString path = dir_->filePath(ReviewFile::FileName);
    QVERIFY(file.write(path));
    QCOMPARE(ReviewFile::read(path), file);
    QCOMPARE(ReviewFile::read(dir_->filePath("fehlt.json")), ReviewFile());

    // A sample's correction that leaves the verified occurrences alone keeps
    // their verification; the read-back says so.
    RecordToSend corrected = records[0];
    corrected.record.description = QStringLiteral("ergänzt");
    corrected.sha256 = SendJournal::sha256(RecordFile::fileBytes(corrected.record));
    QCOMPARE(kinds(PortalRun(client, Installation, journalPath()).send({corrected})), QList<Kind>({Kind::Updated}));
    QCOMPARE(warehouse.occurrencesPut, 0);
    const auto after = readReviews(client, *SendJournal::read(journalPath()), {"geprueft.csv"});
    QCOMPARE(after.reviews["geprueft.csv"].taxa.value("Abies alba"), Verification::Accepted);
}

// The child of the kill test: one run over the four records, as the program
// makes it.
static int sendAsChild(const QStringList &args)
{
    WarehouseClient client(settings(args[0]), args[1], 10000);
    const RunOutcome run = PortalRun(client, Installation, args[2]).send(fourRecords());
    return run.stop == RunOutcome::Stop::NoConnection || run.stop == RunOutcome::Stop::Unauthorized ? 1 : 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--send")
        return sendAsChild(app.arguments().mid(2));
    TestPortal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portal.moc"
