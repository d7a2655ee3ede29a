/*
 * Drives boundedRequest against loopback ElevationServer instances and checks the failure kind,
 * status, body and Location it reports. Each outcome row sets one behaviour on the first server: a
 * status, an oversized body, silence, a trickle, a stopped listener or a Location header. The
 * redirect rows point that server at a second one, and the second server's recorded requests show
 * whether a redirect was followed and must never carry an Authorization header. Separate tests
 * check that the verb, headers and body reach the server as given, and that the cancel callback
 * ends a long wait early.
 */
#include <QTest>

#include "ElevationServer.h"
#include "HttpRequest.h"

using Failure = HttpAnswer::Failure;

// The program's one bounded request against loopback servers: what it gives
// back for each way a server answers, or does not.
class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void sendsVerbHeadersAndBody();
    void cancelEndsTheWaitAtOnce();
};

void TestHttpRequest::outcome_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The number of paths the second server recorded: 1 means the redirect was followed, 0 that it
    // was not.
    QTest::addColumn<int>("requestsAtTheOther");

    QTest::newRow("answer") << "answer" << false << int(Failure::None) << 200 << QByteArray("123") << 0;
    // The service's reason comes with an error status and is kept.
    QTest::newRow("HTTP error keeps its body")
        << "error 400" << false << int(Failure::None) << 400 << QByteArray(R"({"error":"bad"})") << 0;
    // The 5000-byte body is over the 1000-byte cap, so the answer is TooLarge with an empty body,
    // not a cut one, while status 200 is still reported.
    QTest::newRow("larger than the cap") << "large" << false << int(Failure::TooLarge) << 200 << QByteArray() << 0;
    // No status line ever arrives before the 1500 ms limit, so the status stays 0.
    QTest::newRow("silent server") << "silent" << false << int(Failure::TimedOut) << 0 << QByteArray() << 0;
    // One limit for the whole exchange, however the bytes trickle in.
    QTest::newRow("one byte a second") << "trickle" << false << int(Failure::TimedOut) << 200 << QByteArray() << 0;
    // service.stop() runs before the request, so nothing listens on that port; status 0 and a
    // Connection failure are expected.
    QTest::newRow("nobody listening") << "refused" << false << int(Failure::Connection) << 0 << QByteArray() << 0;
    QTest::newRow("redirect followed without credentials")
        << "redirect" << false << int(Failure::None) << 200 << QByteArray("elsewhere") << 1;
    // The password never goes where a server points.
    QTest::newRow("redirect with credentials not followed")
        << "redirect" << true << int(Failure::Moved) << 302 << QByteArray() << 0;
    // The Location points back at the same server, so following it would never end; the answer
    // must stop at Moved with the 302 status.
    QTest::newRow("redirect loop") << "loop" << false << int(Failure::Moved) << 302 << QByteArray() << 0;
}

void TestHttpRequest::outcome()
{
    QFETCH(QString, server);
    QFETCH(bool, credentials);
    QFETCH(int, failure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, requestsAtTheOther);

    ElevationServer service;
    // The second server is created in every row, so requestsAtTheOther can be checked even where
    // no redirect points to it.
    ElevationServer other;
    other.body = "elsewhere";
    // Both servers must be bound before host() is used to build any URL.
    QVERIFY(service.listening() && other.listening());
    // Kept as bytes so that, when the redirect is refused, it can be compared with
    // answer.location.
    const QByteArray otherUrl = "http://" + other.host().toLatin1() + "/moved";
    if (server == "answer")
        service.body = "123";
    else if (server == "error 400") {
        service.status = 400;
        service.body = R"({"error":"bad"})";
    } else if (server == "large")
        service.body = QByteArray(5000, 'x');
    else if (server == "silent")
        service.answer = false;
    else if (server == "trickle") {
        service.body = "1234567890";
        service.trickle = true;
    } else if (server == "refused")
        service.stop();
    else if (server == "redirect")
        service.location = otherUrl;
    else if (server == "loop")
        service.location = "http://" + service.host().toLatin1() + "/again";

    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://%1/ask").arg(service.host()));
    // A short limit keeps the silent and trickle rows fast; ten bytes arriving one a second cannot
    // finish within 1.5 s.
    request.timeoutMs = 1500;
    // The cap lies between the small bodies and the 5000-byte one.
    request.maxBodyBytes = 1000;
    if (credentials)
        request.headers.append({QByteArray("Authorization"), QByteArray("Basic c2VjcmV0")});
    // The answer is returned by value once the exchange ends, so every field can be checked right
    // after.
    const HttpAnswer answer = boundedRequest(request);

    QCOMPARE(int(answer.failure), failure);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, body);
    QCOMPARE(other.paths.size(), requestsAtTheOther);
    // When credentials stop the redirect, the caller still gets the target in answer.location,
    // unchanged.
    if (server == "redirect" && credentials)
        QCOMPARE(answer.location, QString::fromLatin1(otherUrl));
    // This holds in every row: the followed redirect carried no credentials, and with credentials
    // nothing reached the second server.
    for (const QByteArray &head : other.heads)
        QVERIFY(!head.contains("Authorization"));
}

void TestHttpRequest::sendsVerbHeadersAndBody()
{
    ElevationServer service;
    service.body = "{}";
    HttpRequest request;
    request.verb = "PUT";
    request.url = QUrl(QStringLiteral("http://%1/samples/7").arg(service.host()));
    // Headers are name/value byte pairs, each expected verbatim in the request head.
    request.headers = {{"If-Match", "\"abc\""}, {"Content-Type", "application/json"}};
    request.body = R"({"values":{}})";
    const HttpAnswer answer = boundedRequest(request);
    QCOMPARE(int(answer.failure), int(Failure::None));
    QCOMPARE(answer.body, QByteArray("{}"));
    QCOMPARE(service.paths, QList<QByteArray>{"/samples/7"});
    // value(0) gives an empty array when no request arrived, so the checks fail instead of
    // indexing out of range.
    QVERIFY(service.heads.value(0).startsWith("PUT /samples/7 HTTP/1.1"));
    QVERIFY(service.heads.value(0).contains("If-Match: \"abc\""));
    // 13 is the byte length of {"values":{}}, the body set above.
    QVERIFY(service.heads.value(0).contains("Content-Length: 13"));
}

void TestHttpRequest::cancelEndsTheWaitAtOnce()
{
    ElevationServer service;
    service.answer = false;
    int asked = 0;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://%1/").arg(service.host()));
    // Sixty seconds is far longer than the test should run; only the cancel callback can end the
    // wait early.
    request.timeoutMs = 60000;
    // Counts each time boundedRequest asks whether to stop, and says yes from the third time on.
    request.cancelled = [&asked] { return ++asked >= 3; };
    const HttpAnswer answer = boundedRequest(request);
    QCOMPARE(int(answer.failure), int(Failure::Cancelled));
    // Ended on the third question; waiting out the limit would ask on.
    QCOMPARE(asked, 3);
}

QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
