/*
 * Tests the altitude lookup at four levels: the GeoNames body parser, the OpenTopoData JSON
 * parser, the full LookupElevation call against a loopback ElevationServer, and the request URL
 * builder. Each *_data slot fills a table that QTest runs its namesake over row by row. The column
 * names and types must therefore match the QFETCH calls exactly. Failures are stored and compared
 * as int, because the tables hold the ElevationOutcome::Failure values cast to int. The lookup
 * rows also set a mode that makes the server refuse, stay silent, trickle or redirect, so that
 * connection failures can be produced on loopback.
 */
#include <QElapsedTimer>
#include <QTest>

#include "Elevation.h"
#include "ElevationServer.h"

using Failure = ElevationOutcome::Failure;

namespace {
// Expected text of every Failure::Connection row; the "\n\r" pair is part of the string and must
// match exactly.
const QString ConnectionWarning = QStringLiteral(
    "Verbindung zum Datenserver unterbrochen\n\roder keine Internetverbindung");
// Expected text of every Failure::Unknown row, both from the parsers and from a full lookup.
const QString Unknown = QStringLiteral("Unbekannter Fehler");
} // namespace

// The altitude lookup against a loopback server standing in for the services,
// and the reading of their answers.
class TestElevation : public QObject {
    Q_OBJECT
private slots:
    // QTest calls each *_data slot before the slot of the same name and runs that slot once per
    // row.
    void body_data();
    void body();
    void openTopoBody_data();
    void openTopoBody();
    void lookup_data();
    void lookup();
    void requestUrl();
};

// Rows for the GeoNames text parser. A trailing CR LF or LF is cut, and a body with no line end
// passes unchanged. Anything that is not a whole integer becomes Failure::Unknown with the Unknown
// text.
void TestElevation::body_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("message");
    QTest::newRow("altitude with CR LF") << QByteArray("123\r\n") << int(Failure::None) << "123"
                                         << "";
    QTest::newRow("altitude with LF") << QByteArray("450\n") << int(Failure::None) << "450"
                                      << "";
    QTest::newRow("one character unchanged") << QByteArray("7") << int(Failure::None) << "7"
                                             << "";
    QTest::newRow("below sea level") << QByteArray("-2\r\n") << int(Failure::None) << "-2"
                                     << "";
    QTest::newRow("no line end: nothing cut") << QByteArray("1234") << int(Failure::None) << "1234"
                                              << "";
    // -32768 gives success with an empty altitude, so a caller must read an empty altitude as "no
    // value", not as an error.
    QTest::newRow("no data for the point") << QByteArray("-32768\r\n") << int(Failure::None) << ""
                                           << "";
    // A refusal in the service's "ERR:" form is kept whole, minus its line end, behind the German
    // prefix.
    QTest::newRow("service refuses") << QByteArray("ERR:10:Please add a username\r\n") << int(Failure::Service) << ""
                                     << "Der Höhendienst meldet: ERR:10:Please add a username";
    // GeoNames' status messages, as its XML and JSON services write them.
    QTest::newRow("status message in XML")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<geonames>\n<status "
                      "message=\"user account not enabled to use the free webservice.\" value=\"10\"/>\n</geonames>")
        << int(Failure::Service) << ""
        << "Der Höhendienst meldet: user account not enabled to use the free webservice.";
    // The "\n" inside the JSON message turns into a space in the expected text, so line breaks in
    // service messages are flattened.
    QTest::newRow("status message in JSON") << QByteArray(
        R"({"status":{"message":"the hourly limit of 1000 credits has been exceeded.\nRetry later.","value":19}})")
                                            << int(Failure::Service) << ""
                                            << "Der Höhendienst meldet: the hourly limit of 1000 credits has been "
                                               "exceeded. Retry later.";
    QTest::newRow("a portal's page") << QByteArray("<html><body>Anmelden</body></html>") << int(Failure::Unknown) << ""
                                     << Unknown;
    QTest::newRow("letters") << QByteArray("abc") << int(Failure::Unknown) << "" << Unknown;
    // A decimal is rejected here, although the OpenTopoData parser rounds decimals; only integer
    // text is accepted from this service.
    QTest::newRow("a fraction") << QByteArray("12.5") << int(Failure::Unknown) << "" << Unknown;
    QTest::newRow("empty") << QByteArray() << int(Failure::Unknown) << "" << Unknown;
}

// Calls the parser directly, without any network. All three outcome fields are compared, so rows
// that expect empty fields also check that nothing else is filled in.
void TestElevation::body()
{
    QFETCH(QByteArray, body);
    QFETCH(int, failure);
    QFETCH(QString, altitude);
    QFETCH(QString, message);
    const ElevationOutcome outcome = parseElevationBody(body);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.altitude, altitude);
    QCOMPARE(outcome.message, message);
}

// Rows for the OpenTopoData parser. The first result's elevation is rounded to whole metres, so
// 263.6 becomes "264". An "error" field gives Failure::Service with its text, and a body that is
// not JSON or has a non-numeric elevation gives Failure::Unknown.
void TestElevation::openTopoBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("message");
    QTest::newRow("rounded to metres") << QByteArray(
        R"({"results": [{"dataset": "eudem25m", "elevation": 263.6, "location": {"lat": 49.45, "lng": 6.66}}], "status": "OK"})")
                                       << int(Failure::None) << "264"
                                       << "";
    // A JSON null elevation means no data and gives success with an empty altitude, the same as
    // the GeoNames -32768 case.
    QTest::newRow("no data (sea)") << QByteArray(R"({"results": [{"elevation": null}], "status": "OK"})")
                                   << int(Failure::None) << ""
                                   << "";
    QTest::newRow("refused") << QByteArray(R"({"error": "Invalid locations", "status": "INVALID_REQUEST"})")
                             << int(Failure::Service) << ""
                             << "Der Höhendienst meldet: Invalid locations";
    QTest::newRow("no JSON") << QByteArray("<html>") << int(Failure::Unknown) << "" << Unknown;
    QTest::newRow("text for a number") << QByteArray(R"({"results": [{"elevation": "hoch"}], "status": "OK"})")
                                       << int(Failure::Unknown) << "" << Unknown;
}

void TestElevation::openTopoBody()
{
    QFETCH(QByteArray, body);
    QFETCH(int, failure);
    QFETCH(QString, altitude);
    QFETCH(QString, message);
    const ElevationOutcome outcome = parseOpenTopoBody(body);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.altitude, altitude);
    QCOMPARE(outcome.message, message);
}

// Each row makes one real request. An empty user selects OpenTopoData and any other user selects
// GeoNames. Status and body are what the loopback server sends back, and mode changes how the
// server behaves.
void TestElevation::lookup_data()
{
    QTest::addColumn<QString>("user"); // empty: OpenTopoData
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("mode"); // "", "stopped", "silent", "trickle", "redirect silent", "redirect loop"
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("message");
    QTest::newRow("GeoNames altitude") << "feld" << 200 << QByteArray("123\r\n") << "" << int(Failure::None) << "123"
                                       << "";
    QTest::newRow("OpenTopoData altitude")
        << "" << 200 << QByteArray(R"({"results": [{"elevation": 411.2}], "status": "OK"})") << "" << int(Failure::None)
        << "411"
        << "";
    // An error status whose body holds a readable service message still gives Failure::Service, so
    // the body is parsed on 4xx and 5xx answers too.
    QTest::newRow("OpenTopoData refuses with 400")
        << "" << 400
        << QByteArray(
               R"({"error": "Invalid locations argument: 'locations' must be lat,lon pairs.", "status": "INVALID_REQUEST"})")
        << "" << int(Failure::Service) << ""
        << "Der Höhendienst meldet: Invalid locations argument: 'locations' must be lat,lon pairs.";
    QTest::newRow("OpenTopoData fails with 500")
        << "" << 500 << QByteArray(R"({"error": "Server error, please retry request.", "status": "SERVER_ERROR"})")
        << "" << int(Failure::Service) << ""
        << "Der Höhendienst meldet: Server error, please retry request.";
    QTest::newRow("GeoNames refuses with 401 in JSON")
        << "feld" << 401 << QByteArray(R"({"status":{"message":"invalid user","value":10}})") << ""
        << int(Failure::Service) << ""
        << "Der Höhendienst meldet: invalid user";
    // An error status with an unreadable body gives Failure::Unknown, not Failure::Connection.
    QTest::newRow("error status") << "feld" << 500 << QByteArray("kaputt") << "" << int(Failure::Unknown) << ""
                                  << Unknown;
    QTest::newRow("not found") << "feld" << 404 << QByteArray() << "" << int(Failure::Unknown) << "" << Unknown;
    // "stopped" shuts the server down before the lookup, so the connection is refused.
    QTest::newRow("server not listening")
        << "feld" << 200 << QByteArray() << "stopped" << int(Failure::Connection) << "" << ConnectionWarning;
    QTest::newRow("server never answers")
        << "feld" << 200 << QByteArray() << "silent" << int(Failure::Connection) << "" << ConnectionWarning;
    QTest::newRow("service refuses")
        << "feld" << 200 << QByteArray("ERR:18:the daily limit of 20000 credits has been exceeded\r\n") << ""
        << int(Failure::Service) << ""
        << "Der Höhendienst meldet: ERR:18:the daily limit of 20000 credits has been exceeded";
    // A 4096-digit body becomes Failure::Unknown, so an oversized answer is never taken as an
    // altitude.
    QTest::newRow("answer too long for an altitude")
        << "feld" << 200 << QByteArray(4096, '1') << "" << int(Failure::Unknown) << "" << Unknown;
    // Verified hangs: a trickling server and a redirect to a silent one end
    // within the one limit, as a broken connection.
    QTest::newRow("one byte a second") << "feld" << 200 << QByteArray("1234567890\r\n") << "trickle"
                                       << int(Failure::Connection) << "" << ConnectionWarning;
    QTest::newRow("redirect to a server that never answers")
        << "feld" << 200 << QByteArray() << "redirect silent" << int(Failure::Connection) << "" << ConnectionWarning;
    // A server that redirects to itself ends as Failure::Unknown, not Connection, so following
    // redirects must stop by itself within the time limit.
    QTest::newRow("redirect loop") << "feld" << 200 << QByteArray() << "redirect loop" << int(Failure::Unknown) << ""
                                   << Unknown;
}

// Two servers are started: the main one with the row's answer, and a second that never answers and
// is only used as a redirect target. The timeout is 1500 ms. The elapsed check below allows less
// than 3000 ms, so any hang must end inside one limit.
void TestElevation::lookup()
{
    QFETCH(QString, user);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, mode);
    QFETCH(int, failure);
    QFETCH(QString, altitude);
    QFETCH(QString, message);
    ElevationServer server;
    ElevationServer silent;
    // silent is created in every row, but only the "redirect silent" row points the main server at
    // it.
    silent.answer = false;
    server.status = status;
    server.body = body;
    // Only "silent" turns answering off; every other mode, including "stopped", leaves it on.
    server.answer = mode != "silent";
    server.trickle = mode == "trickle";
    if (mode == "stopped")
        server.stop();
    if (mode == "redirect silent")
        server.location = "http://" + silent.host().toLatin1() + "/srtm3";
    if (mode == "redirect loop")
        server.location = "http://" + server.host().toLatin1() + "/wieder";
    ElevationService service;
    // Both host fields point at the same loopback server, so whichever service the user column
    // selects, the request reaches it.
    service.host = server.host();
    service.openHost = server.host();
    service.scheme = "http";
    service.user = user;
    service.timeoutMs = 1500;
    QElapsedTimer took;
    took.start();
    // The coordinate is "lat, lng" with a space after the comma. The expected paths below show the
    // space dropped, and the two parts either split into lat and lng or joined as "lat,lng".
    const ElevationOutcome outcome = LookupElevation("49.45187, 6.660718", service);
    // The limit is the whole lookup's: not doubled by a slow body or a redirect.
    QVERIFY2(took.elapsed() < 2 * service.timeoutMs, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.altitude, altitude);
    QCOMPARE(outcome.message, message);
    // Paths are checked only in rows with no mode, where exactly one plain request is made;
    // redirect and hang rows record other paths.
    if (mode.isEmpty() && !user.isEmpty())
        QCOMPARE(server.paths, QList<QByteArray>{"/srtm3?lat=49.45187&lng=6.660718&username=feld"});
    if (mode.isEmpty() && user.isEmpty())
        QCOMPARE(server.paths, QList<QByteArray>{"/v1/eudem25m?locations=49.45187,6.660718"});
}

// A default ElevationService uses https and the public hosts. With an empty user the URL targets
// OpenTopoData's eudem25m dataset; with a user set it targets GeoNames srtm3 with that username. A
// coordinate without a comma gives empty lat and lng instead of failing.
void TestElevation::requestUrl()
{
    ElevationService s;
    QCOMPARE(elevationUrl("50.1, 8.2", s),
             QStringLiteral("https://api.opentopodata.org/v1/eudem25m?locations=50.1,8.2"));
    s.user = "feldbiologe";
    QCOMPARE(elevationUrl("-33.8678, -70.1234", s),
             QStringLiteral("https://api.geonames.org/srtm3?lat=-33.8678&lng=-70.1234&username=feldbiologe"));
    QCOMPARE(elevationUrl("ohne Komma", s),
             QStringLiteral("https://api.geonames.org/srtm3?lat=&lng=&username=feldbiologe"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which gives the network code an event loop
// without a GUI.
QTEST_GUILESS_MAIN(TestElevation)
#include "tst_elevation.moc"
