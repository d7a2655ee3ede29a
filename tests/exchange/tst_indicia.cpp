// A record as the warehouse's sample, checked against the exchanges recorded
// from a real warehouse: the request bodies it took, and every answer it gave
// read as the warehouse meant it. The journal of what was sent.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "DarwinCoreTerms.h"
#include "IndiciaSample.h"
#include "SendJournal.h"
#include "WarehouseClient.h"

using namespace Indicia;

namespace {

// Fixed installation id from which DarwinCore::eventId and occurrenceId derive every external_key,
// so the keys withOurKeys computes match those sampleRequest builds in the same run.
const QUuid Installation = QUuid::fromString(QStringLiteral("{3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}"));

QJsonObject exchange(const QString &name)
{
    // NEMBRA_INDICIA_DIR is fixed at compile time, and file names are taken as given. A missing
    // recording stops the whole run through qFatal rather than failing one row, because every
    // caller reads fields from the result. Unparsable JSON yields a null document, whose object()
    // is empty.
    QFile file(QStringLiteral(NEMBRA_INDICIA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no recorded exchange %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The body as the warehouse sent it: JSON as bytes, or the text itself.
QByteArray responseBytes(const QJsonObject &recorded)
{
    // A string body, such as an HTML page, goes back as its UTF-8 text. An array or object is
    // serialized again compactly, so every reader under test gets raw bytes as it would from the
    // network. A missing body is neither string nor array, so it becomes the bytes of an empty
    // object.
    const QJsonValue body = recorded.value("response_body");
    if (body.isString())
        return body.toString().toUtf8();
    return body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
}

PortalSettings settings()
{
    // Shared by every test. settingsChecked expects settingsProblem to find nothing here. The two
    // attribute keys must match the keys in the recorded bodies: requestsAsRecorded reads the
    // altitude from "smpAttr:21" and the count from "occAttr:3".
    PortalSettings s;
    s.url = QStringLiteral("http://127.0.0.1:8089/");
    s.websiteId = 1;
    s.userId = 1;
    s.surveyId = 1;
    s.taxonListId = 1;
    s.altitudeAttribute = QStringLiteral("smpAttr:21");
    s.countAttribute = QStringLiteral("occAttr:3");
    return s;
}

// The recorded body with the keys our identifiers take.
QJsonObject withOurKeys(QJsonObject body, const QString &fileName, const QStringList &taxa)
{
    // Only the external_key of the sample and of each occurrence is replaced, so the comparison in
    // requestsAsRecorded rests on every other field as recorded. taxa must hold at least one name
    // per occurrence, in the same order, because entry i keys occurrence i.
    QJsonObject values = body.value("values").toObject();
    values.insert("external_key", DarwinCore::eventId(Installation, fileName));
    body.insert("values", values);
    QJsonArray occurrences = body.value("occurrences").toArray();
    for (int i = 0; i < occurrences.size(); ++i) {
        // QJsonArray and QJsonObject hold their elements by value, so each level is copied out,
        // changed and written back. Nothing would change without the inserts at this level and the
        // level above.
        QJsonObject occurrence = occurrences[i].toObject();
        QJsonObject v = occurrence.value("values").toObject();
        v.insert("external_key", DarwinCore::occurrenceId(Installation, fileName, taxa[i]));
        occurrence.insert("values", v);
        occurrences[i] = occurrence;
    }
    body.insert("occurrences", occurrences);
    return body;
}

} // namespace

// Each slot with a _data companion is table-driven: QTest runs it once per row, and QFETCH reads
// that row's columns by name.
class TestIndicia : public QObject {
    Q_OBJECT
private slots:
    void requestsAsRecorded_data();
    void requestsAsRecorded();
    void heldBack_data();
    void heldBack();
    void dates_data();
    void dates();
    void answers_data();
    void answers();
    void taxonSearch_data();
    void taxonSearch();
    void termsAndLists();
    void settingsChecked();
    void journal();
    void namesWithAuthorities_data();
    void namesWithAuthorities();
    void corrections_data();
    void corrections();
    void verification();
};

void TestIndicia::requestsAsRecorded_data()
{
    // Each row names a recorded POST and the saved-record fields that should rebuild its body
    // exactly.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("full"); // locality, observers, description, altitude, comments and counts
    QTest::addColumn<std::optional<int>>("method");
    // Rows differ only in the reference, its system code and the date form. They show which
    // systems and which period forms the builder must send unchanged.
    QTest::newRow("MTB quadrant, all fields") << "01-post-sample-mtbqqq.json"
                                              << "6505/23"
                                              << "QQQ"
                                              << "17.05.2024" << true << std::optional<int>();
    QTest::newRow("minute field") << "03-post-sample-mtbqyx.json"
                                  << "7121/311"
                                  << "QYX"
                                  << "17.05.2024" << false << std::optional<int>();
    QTest::newRow("LTLN") << "05-post-sample-epsg4326.json"
                          << "49,47000N;6,62000E"
                          << "LTLN"
                          << "17.05.2024" << false << std::optional<int>();
    QTest::newRow("Gauss-Krüger strip 3") << "06-post-sample-gk-zone3-31467.json"
                                          << "3512345;5412345"
                                          << "GKr3"
                                          << "17.05.2024" << false << std::optional<int>();
    QTest::newRow("Gauss-Krüger strip 2") << "07-post-sample-gk-zone2-31466.json"
                                          << "2580000;5450000"
                                          << "GKr2"
                                          << "17.05.2024" << false << std::optional<int>();
    QTest::newRow("period of days") << "11-post-sample-date-range-fields.json"
                                    << "6505/23"
                                    << "QQQ"
                                    << "01.04.2024-15.04.2024" << false << std::optional<int>();
    // Method 20 is the id that termsAndLists reads for the term "Field Observation" from a
    // recorded term list.
    QTest::newRow("sample method") << "58-post-sample-with-sample-method.json"
                                   << "6505/23"
                                   << "QQQ"
                                   << "17.05.2024" << false << std::optional<int>(20);
}

void TestIndicia::requestsAsRecorded()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(QString, system);
    QFETCH(QString, date);
    QFETCH(bool, full);
    QFETCH(std::optional<int>, method);
    // Works backwards: the record is built from the recorded request body, and the request rebuilt
    // from it must reproduce that body.
    const QJsonObject recorded = exchange(file);
    const QJsonObject body = recorded.value("request_body").toObject();

    RecordFile::SavedRecord record;
    record.spatialReference = reference;
    record.systemCode = system;
    record.date = date;
    if (method)
        record.sampleType = QStringLiteral("Florist. Kartierung");
    // Fields in order: settings, installation, file name, taxon-name-to-id map, sample method and
    // a last field left default. The file name feeds the external keys.
    SampleContext context{settings(), Installation, QStringLiteral("aufnahme.csv"), {}, method, {}};
    QStringList taxa;
    for (const QJsonValue &occurrence : body.value("occurrences").toArray()) {
        const QJsonObject v = occurrence.toObject().value("values").toObject();
        // Names are made up as "Taxon 0", "Taxon 1" and so on, in occurrence order. Each maps to
        // the recorded taxa_taxon_list_id, so the id lookup succeeds and taxa[i] lines up with
        // occurrence i in withOurKeys.
        const QString name = QStringLiteral("Taxon %1").arg(taxa.size());
        taxa.append(name);
        context.taxonIds.insert(name, v.value("taxa_taxon_list_id").toInt());
        record.taxa.append({name, QString(), v.value("comment").toString(), v.value("occAttr:3").toString()});
    }
    if (full) {
        const QJsonObject v = body.value("values").toObject();
        record.locality = v.value("location_name").toString();
        // Recorded recorder_names separate observers with newlines. The saved record holds them
        // joined by "; ", so the builder is expected to turn "; " back into line breaks.
        record.observers = v.value("recorder_names").toString().split('\n').join("; ");
        record.description = v.value("comment").toString();
        // The altitude goes through an integer. A recorded number becomes its decimal text, and a
        // missing one would become "0", which only full rows read.
        record.altitude = QString::number(v.value("smpAttr:21").toInt());
    }
    const auto request = sampleRequest(record, context);
    // The result converts to bool and carries reason() when it fails, so a refusal prints why.
    QVERIFY2(request, qPrintable(request.reason()));
    // An empty notSent means every field of these records found a place in the survey.
    QCOMPARE(request->notSent, QStringList());
    // Compared as indented text so a mismatch prints a readable difference. QJsonObject keeps its
    // keys sorted, so the key order in the recorded file does not matter.
    QCOMPARE(QJsonDocument(request->body).toJson(), QJsonDocument(withOurKeys(body, "aufnahme.csv", taxa)).toJson());
    // The keys are the Darwin Core archive's identifiers: another file, other keys.
    context.fileName = QStringLiteral("andere.csv");
    QVERIFY((*sampleRequest(record, context)).body != request->body);
}

void TestIndicia::heldBack_data()
{
    // Every row is a record that sampleRequest must refuse, with the exact message the user sees.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("taxon");
    QTest::addColumn<QString>("reason");
    // The warehouse puts strip-3 numbers sent as strip 2 in Hungary (files 08, 09).
    QTest::newRow("strip 3 numbers as strip 2") << "3512345;5412345"
                                                << "GKr2"
                                                << "17.05.2024"
                                                << "Abies alba"
                                                << "Der Rechtswert \"3512345\" liegt nicht im Streifen 2 (GKr2).";
    QTest::newRow("no grid cell") << "6505/25"
                                  << "QQQ"
                                  << "17.05.2024"
                                  << "Abies alba"
                                  << "Der Raumbezug \"6505/25\" ist keine Rasterzelle (QQQ).";
    QTest::newRow("no coordinate") << "irgendwo"
                                   << "LTLN"
                                   << "17.05.2024"
                                   << "Abies alba"
                                   << "Der Raumbezug \"irgendwo\" ist keine Koordinate (LTLN).";
    QTest::newRow("no date") << "6505/23"
                             << "QQQ"
                             << "31.02.2024"
                             << "Abies alba"
                             << "Das Datum \"31.02.2024\" ist keines.";
    // The context in heldBack knows only "Abies alba", so this row fails on the taxon lookup
    // alone.
    QTest::newRow("unknown taxon") << "6505/23"
                                   << "QQQ"
                                   << "17.05.2024"
                                   << "Fagus sylvatica"
                                   << "Das Portal kennt die Sippe nicht: Fagus sylvatica";
}

void TestIndicia::heldBack()
{
    QFETCH(QString, reference);
    QFETCH(QString, system);
    QFETCH(QString, date);
    QFETCH(QString, taxon);
    QFETCH(QString, reason);
    RecordFile::SavedRecord record;
    record.spatialReference = reference;
    record.systemCode = system;
    record.date = date;
    record.taxa = {{taxon, QString(), QString(), QString()}};
    // The taxon map holds the single entry "Abies alba" → 10. No method id is set.
    const SampleContext context{settings(), Installation, QStringLiteral("a.csv"), {{"Abies alba", 10}}, {}, {}};
    const auto request = sampleRequest(record, context);
    // A refusal gives no request at all, not a partial one.
    QVERIFY(!request);
    QCOMPARE(request.reason(), reason);

    // What fits no field of the survey is said, and the rest goes.
    record = RecordFile::SavedRecord();
    // Assigning a fresh record clears everything the refused row set, so only the fields below
    // count.
    record.spatialReference = "6505/23";
    record.systemCode = "QQQ";
    record.date = "17.05.2024";
    record.altitude = "300-450";
    record.sampleType = "Florist. Kartierung";
    record.taxa = {{"Abies alba", "", "", "3"}};
    // The record is valid except for a ranged altitude and a sample type, while the context holds
    // no method id. The request is still built: two items are reported as not sent, and the body
    // has no altitude attribute, while the count goes out.
    const auto partial = sampleRequest(record, context);
    QVERIFY(partial);
    QCOMPARE(partial->notSent.size(), 2);
    QVERIFY(!partial->body.value("values").toObject().contains("smpAttr:21"));
}

void TestIndicia::dates_data()
{
    // The json column holds the expected values in compact form. Its keys are written in sorted
    // order because QJsonObject serializes them sorted. An empty json marks a date that must be
    // refused.
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("json");
    QTest::newRow("day") << "17.05.2024"
                         << R"({"date":"2024-05-17"})";
    // A month spans its first to its last day with type "O". In a leap year, February ends on the
    // 29th.
    QTest::newRow("month") << "02.2024"
                           << R"({"date_end":"2024-02-29","date_start":"2024-02-01","date_type":"O"})";
    QTest::newRow("year") << "2023"
                          << R"({"date_end":"2023-12-31","date_start":"2023-01-01","date_type":"Y"})";
    QTest::newRow("days") << "01.04.2024-15.04.2024"
                          << R"({"date_end":"2024-04-15","date_start":"2024-04-01","date_type":"DD"})";
    QTest::newRow("months") << "04.2024-06.2024"
                            << R"({"date_end":"2024-06-30","date_start":"2024-04-01","date_type":"OO"})";
    // A range mixing day and month precision falls back to the coarser one. The start is widened
    // to the first of its month, and the type becomes "OO".
    QTest::newRow("day to month, as months")
        << "20.04.2024-06.2024"
        << R"({"date_end":"2024-06-30","date_start":"2024-04-01","date_type":"OO"})";
    QTest::newRow("years") << "2020-2023"
                           << R"({"date_end":"2023-12-31","date_start":"2020-01-01","date_type":"YY"})";
    // An open end drops to year precision even when a month is given. The start becomes the first
    // day of that year, the end stays null and the type is "Y-". The "until" row mirrors this with
    // "-Y".
    QTest::newRow("from") << "05.2020-"
                          << R"({"date_end":null,"date_start":"2020-01-01","date_type":"Y-"})";
    QTest::newRow("until") << "-2021"
                           << R"({"date_end":"2021-12-31","date_start":null,"date_type":"-Y"})";
    // An end before its start is no date, just like free text.
    QTest::newRow("backwards") << "15.04.2024-01.04.2024"
                               << "";
    QTest::newRow("none") << "gestern"
                          << "";
}

void TestIndicia::dates()
{
    QFETCH(QString, saved);
    QFETCH(QString, json);
    const auto values = dateValuesOf(saved);
    // Rows with an empty json expect a refusal and check nothing else.
    if (json.isEmpty()) {
        QVERIFY(!values);
        return;
    }
    QVERIFY2(values, qPrintable(values.reason()));
    QCOMPARE(QJsonDocument(*values).toJson(QJsonDocument::Compact), json.toUtf8());
}

void TestIndicia::answers_data()
{
    // Each row reads the recorded status, ETag and body into an answer kind, a sample id and a
    // message.
    QTest::addColumn<QString>("file");
    QTest::addColumn<SampleAnswer::Kind>("kind");
    QTest::addColumn<QString>("sample");
    // An empty fragment matches any message, because every string contains the empty string.
    QTest::addColumn<QString>("message"); // a part of it
    using K = SampleAnswer::Kind;
    QTest::newRow("saved") << "01-post-sample-mtbqqq.json" << K::Saved << "25"
                           << "";
    QTest::newRow("duplicate") << "02-post-sample-duplicate-external-key.json" << K::Duplicate << "25"
                               << "";
    QTest::newRow("bad minute field") << "04-post-sample-mtbqyx-invalid.json" << K::Rejected << ""
                                      << "";
    QTest::newRow("bad grid square") << "14-post-sample-bad-gridref.json" << K::Rejected << ""
                                     << "Spatial reference is not a recognisable grid square.";
    QTest::newRow("unknown taxon id") << "15-post-sample-unknown-taxon.json" << K::Rejected << ""
                                      << "An error occurred whilst validating";
    QTest::newRow("no survey") << "16-post-sample-missing-survey-id.json" << K::Rejected << ""
                               << "The survey must be supplied.";
    QTest::newRow("future") << "17-post-sample-future-date.json" << K::Rejected << ""
                            << "not in the future";
    QTest::newRow("attribute") << "18-post-sample-bad-sample-attribute.json" << K::Rejected << ""
                               << "Invalid value zweihundert";
    QTest::newRow("key twice in a body") << "19-post-sample-duplicate-occurrence-key-in-body.json" << K::Rejected << ""
                                         << "Duplicate occurrence external_key";
    // Status 200 and an HTML page: a failure, never a sample sent.
    QTest::newRow("HTML with 200") << "20-post-sample-invalid-json.json" << K::Failed << ""
                                   << "nicht die erwartete";
    QTest::newRow("wrong password") << "22-post-sample-wrong-secret.json" << K::Unauthorized << ""
                                    << "Incorrect password for user.";
    QTest::newRow("no authorization") << "23-post-sample-no-authorization.json" << K::Unauthorized << ""
                                      << "Unable to authorise";
    QTest::newRow("update") << "29-put-sample-add-occurrence.json" << K::Saved << "25"
                            << "";
    // An update whose If-Match ETag no longer holds reads as Stale, apart from an ordinary
    // rejection.
    QTest::newRow("stale ETag") << "30-put-sample-stale-etag.json" << K::Stale << ""
                                << "If-Match condition not met";
    // Posting a key whose sample was deleted still reads as Duplicate, naming the same sample id
    // as the plain duplicate.
    QTest::newRow("deleted key") << "36-repost-deleted-key.json" << K::Duplicate << "25"
                                 << "";
    QTest::newRow("PATCH") << "67-patch-not-allowed.json" << K::Rejected << ""
                           << "";
}

void TestIndicia::answers()
{
    QFETCH(QString, file);
    QFETCH(SampleAnswer::Kind, kind);
    QFETCH(QString, sample);
    QFETCH(QString, message);
    const QJsonObject recorded = exchange(file);
    // The number of occurrences sent is passed in, so the reader can check that a saved answer
    // names every one of them.
    const int occurrences = int(recorded.value("request_body").toObject().value("occurrences").toArray().size());
    // The ETag comes from the recorded response headers. It is empty when the header is absent.
    const QByteArray etag = recorded.value("response_headers").toObject().value("ETag").toString().toLatin1();
    const SampleAnswer answer = readSampleAnswer(recorded.value("status").toInt(), etag, responseBytes(recorded),
                                                 occurrences);
    QCOMPARE(answer.kind, kind);
    QCOMPARE(answer.sampleId, sample);
    QVERIFY2(answer.message.contains(message), qPrintable(answer.message));
    if (kind == SampleAnswer::Kind::Saved) {
        // A saved answer keeps the ETag, for later updates, and one occurrence id per occurrence
        // sent.
        QCOMPARE(answer.etag, QString::fromLatin1(etag));
        QCOMPARE(answer.occurrenceIds.size(), occurrences);
    } else {
        // Every answer other than Saved must explain itself, except Duplicate, which may come with
        // no message.
        QVERIFY(!answer.message.isEmpty() || kind == SampleAnswer::Kind::Duplicate);
    }
    // A saved sample's answer that names fewer occurrences than were sent
    // is no proof that they were saved.
    if (kind == SampleAnswer::Kind::Saved)
        QCOMPARE(readSampleAnswer(201, etag, responseBytes(recorded), occurrences + 1).kind,
                 SampleAnswer::Kind::Failed);
}

void TestIndicia::taxonSearch_data()
{
    // Each row reads a recorded taxon search and the id the name should resolve to.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id"); // 0 none, -1 no answer
    QTest::newRow("exact") << "42-taxa-search-exact.json"
                           << "Quercus robur" << 5;
    QTest::newRow("with authority") << "42-taxa-search-exact.json"
                                    << "Quercus robur L." << 5;
    // A genus query lists species but names none of them, so nothing is matched.
    QTest::newRow("genus finds the species, not the name") << "43-taxa-search-genus-and-synonym.json"
                                                           << "Quercus" << 0;
    QTest::newRow("synonym") << "43-taxa-search-genus-and-synonym.json"
                             << "Quercus robur" << 5;
    QTest::newRow("German name") << "44-taxa-search-german-name.json"
                                 << "Weiß-Tanne" << 11;
    QTest::newRow("typo") << "45-taxa-search-typo.json"
                          << "Quercus robus" << 0;
    QTest::newRow("prefixes are not the name") << "47-taxa-search-word-prefixes.json"
                                               << "Achil mill" << 0;
    QTest::newRow("not in the list") << "48-taxa-search-not-in-list.json"
                                     << "Fagus sylvatica" << 0;
    // Without a taxon list, the answer cannot be read at all. That differs from a search that
    // finds nothing.
    QTest::newRow("missing list") << "49-taxa-search-missing-taxon-list-id.json"
                                  << "Quercus robur" << -1;
}

void TestIndicia::taxonSearch()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(int, id);
    // The result is a read result wrapping an optional id. The outer test tells whether the answer
    // could be read, and value_or(0) turns "no match" into 0, so the id column covers all three
    // outcomes.
    const auto found = readTaxonSearch(responseBytes(exchange(file)), name);
    QCOMPARE(bool(found), id >= 0);
    if (id >= 0)
        QCOMPARE(found->value_or(0), id);
}

void TestIndicia::termsAndLists()
{
    // The sample-method termlist search yields the list ids it names, here only list 4.
    const auto lists = readIds(responseBytes(exchange("56-get-termlists-sample-methods.json")));
    QVERIFY(lists);
    QCOMPARE(*lists, QList<int>({4}));
    // Term text maps to term id. Lookups are by exact text, as the assertions use it.
    const auto terms = readTerms(responseBytes(exchange("57-get-termlist-terms-sample-methods.json")));
    QVERIFY(terms);
    QCOMPARE(terms->value("Field Observation"), 20);
    QCOMPARE(terms->value("Transect"), 22);
    // A page that is not JSON, and an answer about an unknown resource, both fail rather than
    // yield an empty list.
    QVERIFY(!readTerms("<html>"));
    QVERIFY(!readIds(responseBytes(exchange("68-unknown-resource.json"))));
}

void TestIndicia::settingsChecked()
{
    // Each case below changes one field of passing settings, so each problem is found on its own:
    // a non-http scheme, survey 0, and a count attribute carrying the sample prefix.
    QCOMPARE(Indicia::settingsProblem(settings()), QString());
    PortalSettings s = settings();
    s.url = "ftp://x/";
    QVERIFY(!Indicia::settingsProblem(s).isEmpty());
    s = settings();
    s.surveyId = 0;
    QVERIFY(!Indicia::settingsProblem(s).isEmpty());
    s = settings();
    s.countAttribute = "smpAttr:3";
    QVERIFY(!Indicia::settingsProblem(s).isEmpty());
    // The REST path is appended to the portal url, which already ends in a slash.
    QCOMPARE(resourceUrl(settings(), "samples"),
             QStringLiteral("http://127.0.0.1:8089/index.php/services/rest/samples"));
    QCOMPARE(authorization(settings(), "geheim"), QByteArray("USER_ID:1:WEBSITE_ID:1:SECRET:geheim"));
    // The recorded request's Authorization header must match the token built from these settings
    // with the secret text the recording holds, so the header format is checked against one the
    // warehouse answered.
    QCOMPARE(
        exchange("01-post-sample-mtbqqq.json").value("request_headers").toObject().value("Authorization").toString(),
        QString::fromLatin1(authorization(settings(), "<SECRET>")));
}

void TestIndicia::journal()
{
    // A fresh temporary directory, so the first read meets no journal file.
    QTemporaryDir dir;
    const QString path = dir.filePath(SendJournal::FileName);
    // A journal that does not exist yet reads as an empty journal, not as a failure.
    const auto first = SendJournal::read(path);
    QVERIFY(first);
    SendJournal journal = *first;
    const QByteArray bytes = "Datum;Art\r\n";
    QCOMPARE(journal.stateOfHash("http://w/", "a.csv", SendJournal::sha256(bytes)), SendJournal::State::NotSent);

    // Fields in order: the hash of the file's bytes, the sample id, taxon-to-occurrence-id pairs,
    // the ETag, the time sent, then three fields left as given.
    Sent sent{SendJournal::sha256(bytes),
              "25",
              {{"Abies alba", "27"}, {"Carex acuta", "28"}},
              "1955",
              QDateTime(QDate(2026, 12, 13), QTime(11, 54, 50), Qt::UTC),
              {},
              false,
              true};
    // Each append writes one line to the file and updates the in-memory journal, so after three
    // appends the reread journal must equal it.
    QVERIFY(journal.append(path, "http://w/", "a.csv", sent));
    Sent other = sent;
    other.sampleId = "26";
    QVERIFY(journal.append(path, "http://w/", "b.csv", other));
    // A later line of a record replaces its earlier one.
    sent.etag = "1979";
    QVERIFY(journal.append(path, "http://w/", "a.csv", sent));
    const auto read = SendJournal::read(path);
    QVERIFY2(read, qPrintable(read.reason()));
    QCOMPARE(*read, journal);
    QCOMPARE(read->find("http://w/", "a.csv")->etag, QStringLiteral("1979"));
    // State depends on url, file name and content hash together: the same bytes read as Sent,
    // other bytes for the same file as Changed, and another url as NotSent.
    QCOMPARE(read->stateOfHash("http://w/", "a.csv", SendJournal::sha256(bytes)), SendJournal::State::Sent);
    QCOMPARE(read->stateOfHash("http://w/", "a.csv", SendJournal::sha256(bytes + "x")), SendJournal::State::Changed);
    QCOMPARE(read->stateOfHash("http://other/", "a.csv", SendJournal::sha256(bytes)), SendJournal::State::NotSent);

    // A line cut off by a crash is the last one: not taken, the rest is.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const auto write = [&](const QByteArray &content) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
    };
    // Copies the first 40 bytes of the line after the first newline onto the end, with no newline.
    // This imitates a crash during an append, and reading must ignore that tail.
    write(whole + whole.mid(whole.indexOf('\n') + 1, 40));
    QCOMPARE(*SendJournal::read(path), journal);
    // Cutting the last 20 bytes breaks the final line, the one that set ETag "1979". The earlier
    // line for a.csv then stands, giving "1955".
    write(whole.left(whole.size() - 20));
    QCOMPARE(SendJournal::read(path)->find("http://w/", "a.csv")->etag, QStringLiteral("1955"));

    // Written anew: the latest line of each record only.
    QVERIFY(journal.write(path));
    QCOMPARE(*SendJournal::read(path), journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two records remain after the rewrite, yet the file holds three lines, so one line besides
    // the records belongs to the file itself.
    QCOMPARE(file.readAll().count('\n'), 3);
    file.close();

    // A damaged journal is named, not taken for an empty one.
    for (const QByteArray &broken :
         {QByteArray("{\"format\":\"anders\"}\n"), QByteArray("kein JSON\n"),
          whole.left(whole.indexOf('\n') + 1) + "{\"url\":\"u\"}\n" + whole.mid(whole.indexOf('\n') + 1)}) {
        write(broken);
        const auto damaged = SendJournal::read(path);
        QVERIFY(!damaged);
        QVERIFY2(damaged.reason().contains("beschädigt"), qPrintable(damaged.reason()));
    }
}

// Builds a main() that runs TestIndicia without a GUI application. It only needs the class
// declared, so slots defined below still run.
QTEST_GUILESS_MAIN(TestIndicia)
void TestIndicia::namesWithAuthorities_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id"); // 0: none
    // Without searchAuthors, a name given with its authority finds nothing. With searchAuthors, it
    // resolves to the same id as the bare name.
    QTest::newRow("authority, default search") << "70-taxa-search-abies-with-authority.json"
                                               << "Abies alba Mill." << 0;
    QTest::newRow("without authority") << "74-taxa-search-abies-without-authority.json"
                                       << "Abies alba" << 10;
    QTest::newRow("authority searched") << "78-taxa-search-abies-authority-searchauthors.json"
                                        << "Abies alba Mill." << 10;
    QTest::newRow("authority L.") << "79-taxa-search-quercus-authority-searchauthors.json"
                                  << "Quercus robur L." << 5;
    QTest::newRow("Carex with authority") << "80-taxa-search-carex-authority-searchauthors.json"
                                          << "Carex flacca Schreb." << 8;
    QTest::newRow("Achillea with authority") << "81-taxa-search-achillea-authority-searchauthors.json"
                                             << "Achillea millefolium L." << 3;
    QTest::newRow("synonym with its authority") << "82-taxa-search-synonym-authority-searchauthors.json"
                                                << "Quercus pedunculata Ehrh. ex Hoffm." << 6;
    // A matching name whose authority differs gives no match rather than the bare name's id.
    QTest::newRow("wrong authority") << "83-taxa-search-wrong-authority-searchauthors.json"
                                     << "Quercus robur Mill." << 0;
    QTest::newRow("genus lists, names none") << "85-taxa-search-genus-carex.json"
                                             << "Carex" << 0;
    QTest::newRow("prefixes are candidates, no name") << "86-taxa-search-chooser-carex-fla.json"
                                                      << "Carex fla" << 0;
}

void TestIndicia::namesWithAuthorities()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(int, id);
    const QJsonObject recorded = exchange(file);
    // The program asks in the recorded form.
    const QString path = recorded.value("path").toString();
    QCOMPARE(QStringLiteral("/index.php/services/rest/") + taxonSearchResource(name, 1, path.contains("searchAuthors")),
             path);
    const auto rows = readTaxonRows(responseBytes(recorded));
    QVERIFY2(rows, qPrintable(rows.reason()));
    // value_or(0) turns "no match" into the 0 the table uses.
    QCOMPARE(matchTaxon(*rows, name).value_or(0), id);
    // Two spaces or more may mean an authority: "Abies alba Mill." has two and can, while "Abies
    // alba" and "Carex fla" have one each and cannot.
    QCOMPARE(mayHoldAuthority(name), name.count(' ') >= 2);
    // A row of id 0 is no answer (it would read as "nicht senden").
    QVERIFY(!readTaxonRows(R"({"data":[{"taxa_taxon_list_id":"0","taxon":"Quercus robur"}]})"));
}

void TestIndicia::corrections_data()
{
    // The change word is tested by substring for field edits, so "locality altitude" clears both
    // fields, and by equality for taxon edits.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("recorded"); // whose request body the correction is; empty: nothing to send
    QTest::newRow("unchanged") << ""
                               << "";
    QTest::newRow("description emptied") << "description"
                                         << "100-put-sample-comment-empty-string.json";
    QTest::newRow("locality and altitude emptied") << "locality altitude"
                                                   << "107-put-sample-location-name-altitude-empty-string.json";
    QTest::newRow("a taxon's comment and count") << "count"
                                                 << "112-put-sample-update-occurrence-by-id.json";
    QTest::newRow("a taxon mapped anew") << "retaxon"
                                         << "119-put-sample-occurrence-retaxon.json";
    QTest::newRow("a taxon removed") << "remove"
                                     << "";
}

// The sample of 98 as the warehouse held it before the corrections (99,
// 109), and the record it was sent from.
void TestIndicia::corrections()
{
    QFETCH(QString, change);
    QFETCH(QString, recorded);
    // The warehouse's values for the sample before any correction. Every row compares against this
    // same state.
    const auto values = readSampleValues(responseBytes(exchange("99-get-sample-before-corrections.json")));
    QVERIFY(values);
    const auto occurrences = readOccurrences(
        responseBytes(exchange("109-get-occurrences-before-occurrence-changes.json")));
    QVERIFY(occurrences);
    QCOMPARE(occurrences->size(), 3);
    // Taxon name mapped to the occurrence id the warehouse holds for it. The removal body uses the
    // entry for Quercus robur.
    const QMap<QString, QString> known{
        {"Achillea millefolium", "1199"}, {"Carex flacca", "1200"}, {"Quercus robur", "1201"}};

    // The record as sent, matching the warehouse state read above, so "unchanged" must produce an
    // empty correction.
    RecordFile::SavedRecord record;
    record.date = "12.06.2024";
    record.spatialReference = "6505/23";
    record.systemCode = "QQQ";
    record.locality = "Hiddenbach Süd";
    record.observers = "Hans Müller";
    record.description = "am Hang unter Eichen";
    record.altitude = "240";
    record.taxa = {{"Achillea millefolium", "", "blühend", "12"},
                   {"Carex flacca", "", "am Graben", "5"},
                   {"Quercus robur", "", "alt", "3"}};
    SampleContext context{settings(),
                          Installation,
                          "korrektur.csv",
                          {{"Achillea millefolium", 3}, {"Carex flacca", 8}, {"Quercus robur", 5}},
                          {},
                          {}};
    if (change.contains("description"))
        record.description.clear();
    if (change.contains("locality"))
        record.locality.clear();
    if (change.contains("altitude"))
        record.altitude.clear();
    if (change == "count") {
        record.taxa[0].comment = "blühend, korrigiert";
        record.taxa[0].count = "30";
    }
    // Mapping Carex flacca to 13 instead of 8 changes the taxon of an occurrence that already
    // exists.
    if (change == "retaxon")
        context.taxonIds["Carex flacca"] = 13;
    if (change == "remove")
        record.taxa.removeLast();
    const auto wanted = sampleRequest(record, context);
    QVERIFY2(wanted, qPrintable(wanted.reason()));
    // The wanted request is compared with the warehouse values and occurrences. No row may report
    // a field it cannot carry or a taxon to add.
    const Correction correction = correctionOf(*wanted, settings(), *values, *occurrences, known);
    QCOMPARE(correction.notCarried, QStringList());
    QCOMPARE(correction.added, QStringList());
    // Dropping the last taxon removes Quercus robur, which is addressed by its known id 1201 and
    // marked deleted "t". The sample values stay empty.
    if (change == "remove") {
        QCOMPARE(correction.removed, QStringList({"Quercus robur"}));
        // The recorded shape of a removal (114), with this occurrence's id.
        QCOMPARE(correction.body,
                 QJsonObject({{"values", QJsonObject()},
                              {"occurrences",
                               QJsonArray{QJsonObject{{"values", QJsonObject{{"id", 1201}, {"deleted", "t"}}}}}}}));
        return;
    }
    // An empty recorded name expects an empty correction, meaning nothing is to be sent.
    const QJsonObject expected = recorded.isEmpty() ? QJsonObject()
                                                    : exchange(recorded).value("request_body").toObject();
    QCOMPARE(QJsonDocument(correction.body).toJson(), QJsonDocument(expected).toJson());
    // When no taxon is removed, all three occurrences are kept, including the one whose taxon was
    // changed.
    QCOMPARE(correction.kept.size(), 3);
}

void TestIndicia::verification()
{
    // Each row's record_status and record_substatus map to a Verification. The recorded rows come
    // out as Open, Rejected and Accepted, in that order.
    const auto rows = readOccurrences(responseBytes(exchange("146-get-occurrences-after-verification.json")));
    QVERIFY(rows);
    QList<Verification> states;
    for (const PortalOccurrence &row : *rows)
        states.append(verificationOf(row.values.value("record_status").toString(),
                                     row.values.value("record_substatus").toString()));
    QCOMPARE(states, QList<Verification>({Verification::Open, Verification::Rejected, Verification::Accepted}));
    // Rejected outranks Open, and Open outranks Accepted, as the three calls show. A single
    // rejected occurrence marks the whole set as rejected.
    QCOMPARE(verificationText(leastFavourable(states)), QStringLiteral("abgelehnt"));
    QCOMPARE(verificationText(leastFavourable({Verification::Accepted, Verification::Open})), QStringLiteral("offen"));
    QCOMPARE(verificationText(leastFavourable({Verification::Accepted})), QStringLiteral("angenommen"));
    // This status and substatus pair reads as "fraglich", as a state of its own.
    QCOMPARE(verificationText(verificationOf("C", "3")), QStringLiteral("fraglich"));

    // Each comment comes back as one string, as the comparison shows.
    const auto rejected = readComments(responseBytes(exchange("148-get-occurrence-comments-rejected.json")));
    QVERIFY(rejected);
    QCOMPARE(*rejected, QStringList({"core admin: Abgelehnt: nach dem Foto Quercus petraea, nicht Quercus robur."}));
    // The warehouse's own note after a re-send is shown too, after the verifier's.
    const auto resent = readComments(responseBytes(exchange("154-get-occurrence-comments-after-resend.json")));
    QVERIFY(resent);
    QCOMPARE(resent->size(), 2);
    QVERIFY(resent->at(1).contains("needs to be rechecked"));
    QVERIFY(!readComments("<html>"));
    // The answer for a deleted sample fails both readers rather than reading as a sample without
    // values or occurrences.
    QVERIFY(!readOccurrences(responseBytes(exchange("127-get-deleted-sample.json"))));
    QVERIFY(!readSampleValues(responseBytes(exchange("127-get-deleted-sample.json"))));
}

#include "tst_indicia.moc"
