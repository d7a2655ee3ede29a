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
#include "PortalSend.h"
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
        QVERIFY(run.unauthorized);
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
    QVERIFY(run.noConnection);
    QCOMPARE(kinds(run), QList<Kind>(4, Kind::NotSent));
    QVERIFY2(run.results[3].message.contains("keine Antwort des Portals innerhalb von 1 Sekunden"),
             qPrintable(run.results[3].message));

    const quint16 port = silent.port();
    silent.stop();
    WarehouseClient gone(settings(QStringLiteral("http://127.0.0.1:%1/").arg(port)), "geheim", 5000);
    run = PortalRun(gone, Installation, journalPath()).send(fourRecords());
    QVERIFY(run.noConnection);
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

// The child of the kill test: one run over the four records, as the program
// makes it.
static int sendAsChild(const QStringList &args)
{
    WarehouseClient client(settings(args[0]), args[1], 10000);
    const RunOutcome run = PortalRun(client, Installation, args[2]).send(fourRecords());
    return run.noConnection || run.unauthorized ? 1 : 0;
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
