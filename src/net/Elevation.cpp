#include "Elevation.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "HttpRequest.h"
#include "TextFunctions.h"

namespace {

ElevationOutcome failed(ElevationOutcome::Failure failure, const QString &message)
{
    ElevationOutcome outcome;
    outcome.failure = failure;
    outcome.message = message;
    return outcome;
}

ElevationOutcome unknown()
{
    return failed(ElevationOutcome::Failure::Unknown, QStringLiteral("Unbekannter Fehler"));
}

ElevationOutcome connectionLost()
{
    return failed(ElevationOutcome::Failure::Connection,
                  QStringLiteral("Verbindung zum Datenserver unterbrochen\n\roder keine Internetverbindung"));
}

// A service's own words reach the user on one line and within reason.
QString reportedText(const QString &text)
{
    QString line;
    for (const QChar c : text)
        line += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    line = line.simplified();
    if (line.size() > 300)
        line = line.left(300) + QStringLiteral(" …");
    return line;
}

ElevationOutcome serviceSays(const QString &text)
{
    return failed(ElevationOutcome::Failure::Service, QStringLiteral("Der Höhendienst meldet: ") + reportedText(text));
}

// GeoNames' status message, as XML (<geonames><status message="…" value="10"/>)
// or as JSON ({"status":{"message":"…","value":10}}).
QString geoNamesStatus(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object().value(QStringLiteral("status")).toObject().value(QStringLiteral("message")).toString();
    QXmlStreamReader xml(body);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("status"))
            return xml.attributes().value(QStringLiteral("message")).toString();
        if (xml.name() != QLatin1String("geonames"))
            break;
    }
    return {};
}

// The service's mark for a point without data (sea, gaps).
constexpr int NoData = -32768;

} // namespace

QString elevationUrl(const QString &Coordinate, const ElevationService &service)
{
    QString lat, lng;
    const qsizetype comma = Coordinate.indexOf(u',');
    if (comma >= 0) {
        lat = trimControls(Coordinate.left(comma));
        lng = trimControls(Coordinate.mid(comma + 1, 99));
    }
    if (service.user.isEmpty())
        return service.scheme + QStringLiteral("://") + service.openHost + QStringLiteral("/v1/eudem25m?locations=")
            + lat + u',' + lng;
    return service.scheme + QStringLiteral("://") + service.host + QStringLiteral("/srtm3?lat=") + lat
        + QStringLiteral("&lng=") + lng + QStringLiteral("&username=") + service.user;
}

ElevationOutcome parseElevationBody(const QByteArray &body)
{
    ElevationOutcome outcome;
    QString text = QString::fromUtf8(body);
    // The service reports refusals and exhausted limits in the body.
    if (text.startsWith(QLatin1String("ERR:")))
        return serviceSays(text);
    if (const QString status = geoNamesStatus(body); !status.trimmed().isEmpty())
        return serviceSays(status);
    // The altitude ends with a line end; nothing else is cut.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // Anything but a whole number (a portal's page, "abc") is no altitude.
    static const QRegularExpression integer(QStringLiteral("^\\s*-?[0-9]{1,6}\\s*$"));
    if (!integer.match(text).hasMatch())
        return unknown();
    if (text.trimmed().toInt() != NoData)
        outcome.altitude = text;
    return outcome;
}

ElevationOutcome parseOpenTopoBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return unknown();
    const QJsonObject root = doc.object();
    const QString status = root.value(QStringLiteral("status")).toString();
    if (status != QLatin1String("OK")) {
        const QString reason = root.value(QStringLiteral("error")).toString();
        if (reason.trimmed().isEmpty() && status.trimmed().isEmpty())
            return unknown();
        return serviceSays(reason.trimmed().isEmpty() ? status : reason);
    }
    const QJsonArray results = root.value(QStringLiteral("results")).toArray();
    if (results.size() != 1 || !results[0].isObject())
        return unknown();
    const QJsonValue elevation = results[0].toObject().value(QStringLiteral("elevation"));
    ElevationOutcome outcome;
    if (elevation.isNull())
        return outcome; // no data for the point
    if (!elevation.isDouble() || !std::isfinite(elevation.toDouble()) || std::abs(elevation.toDouble()) > 20000)
        return unknown();
    outcome.altitude = QString::number(std::lround(elevation.toDouble()));
    return outcome;
}

ElevationOutcome LookupElevation(const QString &Coordinate, const ElevationService &service)
{
    HttpRequest request;
    request.url = QUrl(elevationUrl(Coordinate, service), QUrl::TolerantMode);
    request.timeoutMs = service.timeoutMs;
    request.maxBodyBytes = ElevationService::MaxBodyBytes;
    const HttpAnswer answer = boundedRequest(request);
    switch (answer.failure) {
    case HttpAnswer::Failure::Connection:
    case HttpAnswer::Failure::TimedOut:
    case HttpAnswer::Failure::Cancelled:
        return connectionLost();
    case HttpAnswer::Failure::TooLarge:
    case HttpAnswer::Failure::Moved:
        return unknown();
    case HttpAnswer::Failure::None:
        break;
    }
    const ElevationOutcome said = service.user.isEmpty() ? parseOpenTopoBody(answer.body)
                                                         : parseElevationBody(answer.body);
    if (answer.status < 400)
        return said;
    // An HTTP error status still carries the service's reason in its body
    // (OpenTopoData answers 400 with {"status":"INVALID_REQUEST","error":…}).
    return said.failure == ElevationOutcome::Failure::Service ? said : unknown();
}
