/*
 * Tests the place search at three levels: the URL geocoderUrl builds, how parseGeocoderBody turns
 * a JSON array into named and typed places, and the Geocoder class against a loopback
 * ElevationServer. The Geocoder tests cover its failure messages, the User-Agent header it sends,
 * its pause between requests and the answers it keeps. The loopback helper points a
 * GeocoderService at the local server with a short interval and timeout, so the timing checks stay
 * fast. Geocoder keeps state between searches, so oneRequestASecondAndAnswersKept depends on the
 * order of its calls.
 */
#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>

#include "ElevationServer.h"
#include "Geocoder.h"

class TestGeocoder : public QObject {
    Q_OBJECT
private slots:
    void requestUrl();
    void answers_data();
    void answers();
    void searchOnLoopback_data();
    void searchOnLoopback();
    void oneRequestASecondAndAnswersKept();
    void refusedConnection();
};

namespace {

// Two-entry answer shared by several tests. The first entry is a town whose display name has
// several parts. The second has an empty name, so its name must be taken from the first part of
// its display name. Bounding boxes are in the order south, north, west, east.
const QByteArray Merzig = R"([
 {"place_id":1,"lat":"49.4432","lon":"6.6372","category":"boundary","type":"administrative",
  "addresstype":"town","name":"Merzig","display_name":"Merzig, Landkreis Merzig-Wadern, Saarland, Deutschland",
  "boundingbox":["49.3900","49.4950","6.5300","6.7200"]},
 {"place_id":2,"lat":"49.45","lon":"6.64","category":"leisure","type":"nature_reserve","addresstype":"leisure",
  "name":"","display_name":"Wolfsaue, Merzig, Saarland, Deutschland","boundingbox":["49.44","49.46","6.63","6.65"]}
])";

// The 2000 ms timeout reappears as "2 Sekunden" in the slow-server message, so changing it changes
// that expected text. The 300 ms interval bounds the wait checked in the cache test.
GeocoderService loopback(const ElevationServer &server)
{
    GeocoderService service;
    service.host = server.host();
    service.scheme = QStringLiteral("http");
    service.userAgent = QStringLiteral("Nembra/1.0 (+https://nembra.de/)");
    service.intervalMs = 300;
    service.timeoutMs = 2000;
    return service;
}

} // namespace

// The query is trimmed and runs of inner spaces are collapsed, so "  Bad  Dürkheim" becomes "Bad
// Dürkheim". The & decodes back as part of q, so it is encoded as data and not as a parameter
// separator.
void TestGeocoder::requestUrl()
{
    const QUrl url(geocoderUrl(QStringLiteral("  Bad  Dürkheim & Umgebung "), GeocoderService()));
    QCOMPARE(url.host(), QStringLiteral("nominatim.openstreetmap.org"));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/search"));
    const QUrlQuery q(url);
    QCOMPARE(q.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("Bad Dürkheim & Umgebung"));
    QCOMPARE(q.queryItemValue("format"), QStringLiteral("jsonv2"));
    QCOMPARE(q.queryItemValue("countrycodes"), QStringLiteral("de,at,ch,lu,fr,be,nl,dk,pl,cz"));
    QCOMPARE(q.queryItemValue("accept-language"), QStringLiteral("de"));
    QCOMPARE(q.queryItemValue("limit"), QStringLiteral("10"));
}

// Kinds are German labels taken from the entry's type, or from the address type when that says
// more. For example, town gives Stadt, station gives Bahnhof, rail gives Bahnstrecke, and an entry
// without a type gives Ort.
void TestGeocoder::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two places") << Merzig << int(PlaceSearch::Failure::None)
                                << QStringList{"Merzig (Stadt)", "Wolfsaue (Naturschutzgebiet)"};
    QTest::newRow("none") << QByteArray("[]") << int(PlaceSearch::Failure::None) << QStringList();
    // As the service answers for stations: the address type only repeats
    // the category; the place's own type says what it is.
    QTest::newRow("stations and a line") << QByteArray(
        R"json([{"lat":"49.44","lon":"6.63","boundingbox":["49.43","49.45","6.62","6.64"],
                          "name":"Merzig (Saar)","category":"railway","type":"station","addresstype":"railway"},
                         {"lat":"49.46","lon":"6.65","boundingbox":["49.45","49.47","6.64","6.66"],
                          "name":"Merzig Stadtmitte","category":"railway","type":"halt","addresstype":"railway"},
                         {"lat":"49.46","lon":"6.65","boundingbox":["49.45","49.47","6.64","6.66"],
                          "name":"Saarstrecke","category":"railway","type":"rail","addresstype":"railway"}])json")
                                         << int(PlaceSearch::Failure::None)
                                         << QStringList{"Merzig (Saar) (Bahnhof)", "Merzig Stadtmitte (Haltepunkt)",
                                                        "Saarstrecke (Bahnstrecke)"};
    // Three entries are dropped: one with a non-numeric lat, one with no bounding box, and one
    // whose south (50) lies above its north (49). Only the valid fourth entry remains.
    QTest::newRow("entries without position or box are left out")
        << QByteArray(R"([{"lat":"x","lon":"6","boundingbox":["1","2","3","4"]},{"lat":"49","lon":"6"},
                        {"lat":"49","lon":"6","boundingbox":["50","49","6","7"],"name":"verkehrt"},
                        {"lat":"49","lon":"6","boundingbox":["48","50","5","7"],"name":"Gut","type":"peak"}])")
        << int(PlaceSearch::Failure::None) << QStringList{"Gut (Gipfel)"};
    // Fifteen identical entries without a type; the expected list shows only the first ten are
    // kept.
    QByteArray many = "[";
    for (int i = 0; i < 15; ++i)
        many += QByteArray(i ? "," : "") + R"({"lat":"49","lon":"6","boundingbox":["48","50","5","7"],"name":"P"})";
    QTest::newRow("at most ten") << many + "]" << int(PlaceSearch::Failure::None)
                                 << QStringList(10, QStringLiteral("P (Ort)"));
    // A JSON object instead of an array, or a body that is not JSON at all, gives Failure::Unknown
    // with no places.
    QTest::newRow("no list") << QByteArray(R"({"error":"x"})") << int(PlaceSearch::Failure::Unknown) << QStringList();
    QTest::newRow("a web page") << QByteArray("<html>Wartung</html>") << int(PlaceSearch::Failure::Unknown)
                                << QStringList();
}

// The extra checks run only for the two-place Merzig row. They check that south and east come from
// box positions 0 and 3, and that area is the display name without its first part.
void TestGeocoder::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, failure);
    QFETCH(QStringList, names);
    const PlaceSearch search = parseGeocoderBody(body);
    QCOMPARE(int(search.failure), failure);
    QStringList got;
    for (const Place &p : search.places)
        got << QStringLiteral("%1 (%2)").arg(p.name, p.kind);
    QCOMPARE(got, names);
    if (names.size() == 2) {
        QCOMPARE(search.places[0].south, 49.39);
        QCOMPARE(search.places[0].east, 6.72);
        QCOMPARE(search.places[0].area, QStringLiteral("Landkreis Merzig-Wadern, Saarland, Deutschland"));
    }
}

// An empty list is success but carries a message. 503 maps to Failure::Http with the code in the
// text. A 5000 ms delay passes the 2000 ms timeout and gives TimedOut. A body 10 bytes over
// MaxBodyBytes gives Unknown even with status 200.
void TestGeocoder::searchOnLoopback_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("places") << 200 << Merzig << 0 << int(PlaceSearch::Failure::None) << QString();
    QTest::newRow("nothing found") << 200 << QByteArray("[]") << 0 << int(PlaceSearch::Failure::None)
                                   << "Kein Ort gefunden für \"Merzig\".";
    QTest::newRow("HTTP error") << 503 << QByteArray("busy") << 0 << int(PlaceSearch::Failure::Http)
                                << "Die Ortssuche meldet einen Fehler (HTTP 503).";
    QTest::newRow("slow server") << 200 << Merzig << 5000 << int(PlaceSearch::Failure::TimedOut)
                                 << "Die Ortssuche hat nicht innerhalb von 2 Sekunden geantwortet.";
    QTest::newRow("too large") << 200 << QByteArray(GeocoderService::MaxBodyBytes + 10, ' ') << 0
                               << int(PlaceSearch::Failure::Unknown) << "Die Antwort der Ortssuche ist unverständlich.";
}

// Every row, failures included, must send exactly one request. Its path must start with q followed
// by format, and its head must carry the configured User-Agent.
void TestGeocoder::searchOnLoopback()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(int, failure);
    QFETCH(QString, message);
    ElevationServer server;
    server.status = status;
    server.body = body;
    server.delayMs = delayMs;
    Geocoder geocoder(loopback(server));
    const PlaceSearch search = geocoder.search(QStringLiteral("Merzig"));
    QCOMPARE(int(search.failure), failure);
    QCOMPARE(search.message, message);
    QCOMPARE(server.paths.size(), 1);
    QVERIFY(server.paths[0].startsWith("/search?q=Merzig&format=jsonv2&"));
    QVERIFY(server.heads[0].contains("User-Agent: Nembra/1.0 (+https://nembra.de/)"));
    // Places are counted only in the "places" row, since "nothing found" is also Failure::None but
    // comes with a message.
    if (failure == int(PlaceSearch::Failure::None) && message.isEmpty())
        QCOMPARE(search.places.size(), 2);
}

// The first search goes to the server. The second differs only in case and spaces, so it is served
// from the kept answers without a request. The clock starts after the first request, so a new
// query must wait at least the 300 ms interval; the check uses 250 ms as a margin. requests()
// counts only real requests. A 500 answer is not kept, so Dillingen is requested twice, which
// makes four paths in all.
void TestGeocoder::oneRequestASecondAndAnswersKept()
{
    ElevationServer server;
    server.body = Merzig;
    Geocoder geocoder(loopback(server));
    QVERIFY(!geocoder.search(QStringLiteral("Merzig")).fromCache);
    QElapsedTimer clock;
    clock.start();
    const PlaceSearch again = geocoder.search(QStringLiteral("  merzig "));
    QVERIFY(again.fromCache);
    QCOMPARE(again.places.size(), 2);
    QCOMPARE(server.paths.size(), 1);
    // Another query waits for the interval since the last request.
    geocoder.search(QStringLiteral("Saarlouis"));
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.paths.size(), 2);
    QCOMPARE(geocoder.requests(), 2);
    // A failure is not kept: the next search asks again.
    server.status = 500;
    geocoder.search(QStringLiteral("Dillingen"));
    server.status = 200;
    QVERIFY(!geocoder.search(QStringLiteral("Dillingen")).fromCache);
    QCOMPARE(server.paths.size(), 4);
}

// The service is built while the server is still up, so it holds a valid loopback address where
// nothing listens after stop(). Geocoder reports this as Failure::Connection with its own message.
void TestGeocoder::refusedConnection()
{
    ElevationServer server;
    GeocoderService service = loopback(server);
    server.stop();
    Geocoder geocoder(service);
    const PlaceSearch search = geocoder.search(QStringLiteral("Merzig"));
    QCOMPARE(search.failure, PlaceSearch::Failure::Connection);
    QCOMPARE(search.message, QStringLiteral("Die Ortssuche ist nicht erreichbar: keine Internetverbindung?"));
}

QTEST_GUILESS_MAIN(TestGeocoder)
#include "tst_geocoder.moc"
