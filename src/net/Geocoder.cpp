#include "Geocoder.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "BoundedWait.h"
#include "HttpRequest.h"

namespace {

PlaceSearch failed(PlaceSearch::Failure failure, const QString &message)
{
    PlaceSearch search;
    search.failure = failure;
    search.message = message;
    return search;
}

std::optional<double> number(const QJsonValue &value, double limit)
{
    bool ok = false;
    const double n = value.isString() ? value.toString().toDouble(&ok) : value.toDouble();
    ok = ok || value.isDouble();
    if (!ok || !std::isfinite(n) || std::abs(n) > limit)
        return std::nullopt;
    return n;
}

} // namespace

QString geocoderUrl(const QString &query, const GeocoderService &service)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("q"), query.simplified());
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    q.addQueryItem(QStringLiteral("countrycodes"), QLatin1String(GeocoderService::Countries));
    q.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("de"));
    q.addQueryItem(QStringLiteral("limit"), QString::number(GeocoderService::MaxPlaces));
    QUrl url;
    url.setScheme(service.scheme);
    url.setHost(service.host.section(u':', 0, 0));
    if (service.host.contains(u':'))
        url.setPort(service.host.section(u':', 1).toInt());
    url.setPath(QStringLiteral("/search"));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

QString placeKind(const QString &category, const QString &type, const QString &addressType)
{
    static const QHash<QString, QString> kinds = {
        {"city", "Stadt"},
        {"town", "Stadt"},
        {"village", "Dorf"},
        {"hamlet", "Weiler"},
        {"isolated_dwelling", "Einzelsiedlung"},
        {"farm", "Hof"},
        {"suburb", "Stadtteil"},
        {"quarter", "Stadtviertel"},
        {"neighbourhood", "Wohngebiet"},
        {"locality", "Flur"},
        {"municipality", "Gemeinde"},
        {"county", "Landkreis"},
        {"state", "Bundesland"},
        {"country", "Staat"},
        {"administrative", "Verwaltungsgebiet"},
        {"nature_reserve", "Naturschutzgebiet"},
        {"protected_area", "Schutzgebiet"},
        {"national_park", "Nationalpark"},
        {"peak", "Gipfel"},
        {"hill", "Hügel"},
        {"ridge", "Bergrücken"},
        {"valley", "Tal"},
        {"forest", "Wald"},
        {"wood", "Wald"},
        {"heath", "Heide"},
        {"grassland", "Grünland"},
        {"wetland", "Feuchtgebiet"},
        {"moor", "Moor"},
        {"water", "Gewässer"},
        {"lake", "See"},
        {"reservoir", "Stausee"},
        {"river", "Fluss"},
        {"stream", "Bach"},
        {"spring", "Quelle"},
        {"cave_entrance", "Höhle"},
        {"quarry", "Steinbruch"},
        {"island", "Insel"},
        {"park", "Park"},
        {"cemetery", "Friedhof"},
        {"castle", "Burg"},
        {"church", "Kirche"},
        {"road", "Straße"},
        {"residential", "Straße"},
        {"track", "Weg"},
        {"path", "Weg"},
        {"railway", "Bahnstrecke"},
        {"station", "Bahnhof"},
        {"halt", "Haltepunkt"},
    };
    // What the place is called as an address ("town") says most; then what
    // it is tagged as ("nature_reserve"). An address type that only repeats
    // the category ("railway" of a station) says less than the type.
    const bool addressSaysMore = addressType != category;
    for (const QString &key : {addressSaysMore ? addressType : type, addressSaysMore ? type : addressType}) {
        const auto found = kinds.constFind(key);
        if (found != kinds.constEnd())
            return *found;
    }
    if (category == QLatin1String("boundary"))
        return QStringLiteral("Gebiet");
    if (category == QLatin1String("natural"))
        return QStringLiteral("Naturraum");
    if (category == QLatin1String("highway"))
        return QStringLiteral("Straße");
    return QStringLiteral("Ort");
}

PlaceSearch parseGeocoderBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return failed(PlaceSearch::Failure::Unknown, QStringLiteral("Die Antwort der Ortssuche ist unverständlich."));
    PlaceSearch search;
    for (const QJsonValue &value : doc.array()) {
        if (search.places.size() >= GeocoderService::MaxPlaces)
            break;
        const QJsonObject o = value.toObject();
        const auto lat = number(o.value(QStringLiteral("lat")), 90);
        const auto lng = number(o.value(QStringLiteral("lon")), 180);
        const QJsonArray box = o.value(QStringLiteral("boundingbox")).toArray();
        if (!lat || !lng || box.size() != 4)
            continue;
        const auto south = number(box[0], 90), north = number(box[1], 90);
        const auto west = number(box[2], 180), east = number(box[3], 180);
        if (!south || !north || !west || !east || *south > *north || *west > *east)
            continue;
        Place place;
        place.lat = *lat;
        place.lng = *lng;
        place.south = *south;
        place.north = *north;
        place.west = *west;
        place.east = *east;
        // Names as plain one-line text, whatever the answer holds.
        const QString full = o.value(QStringLiteral("display_name")).toString().simplified().left(300);
        place.name = o.value(QStringLiteral("name")).toString().simplified().left(100);
        if (place.name.isEmpty())
            place.name = full.section(u',', 0, 0).trimmed();
        place.area = full.section(u',', 1).trimmed();
        place.kind = placeKind(o.value(QStringLiteral("category")).toString(),
                               o.value(QStringLiteral("type")).toString(),
                               o.value(QStringLiteral("addresstype")).toString());
        search.places.append(place);
    }
    return search;
}

Geocoder::Geocoder(GeocoderService service)
    : service_(std::move(service))
{
}

PlaceSearch Geocoder::search(const QString &query)
{
    const QString key = query.simplified().toCaseFolded();
    if (key.isEmpty())
        return failed(PlaceSearch::Failure::None, QStringLiteral("Bitte einen Ortsnamen eingeben."));
    if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) {
        PlaceSearch answer = *cached;
        answer.fromCache = true;
        return answer;
    }
    // The service allows one request a second for the whole program.
    if (lastRequest_.isValid() && lastRequest_.elapsed() < service_.intervalMs) {
        BoundedWait pause(int(service_.intervalMs - lastRequest_.elapsed()), BoundedWait::Input::Excluded);
        pause.until([] { return false; });
    }
    lastRequest_.start();
    ++requests_;

    HttpRequest request;
    request.url = QUrl(geocoderUrl(query, service_));
    request.headers.append({"User-Agent", service_.userAgent.toUtf8()});
    request.timeoutMs = service_.timeoutMs;
    request.maxBodyBytes = GeocoderService::MaxBodyBytes;
    const HttpAnswer http = boundedRequest(request);
    switch (http.failure) {
    case HttpAnswer::Failure::TimedOut:
    case HttpAnswer::Failure::Cancelled:
        return failed(PlaceSearch::Failure::TimedOut,
                      QStringLiteral("Die Ortssuche hat nicht innerhalb von %1 Sekunden geantwortet.")
                          .arg(service_.timeoutMs / 1000));
    case HttpAnswer::Failure::TooLarge:
        return failed(PlaceSearch::Failure::Unknown, QStringLiteral("Die Antwort der Ortssuche ist unverständlich."));
    case HttpAnswer::Failure::Connection:
    case HttpAnswer::Failure::Moved:
        return failed(PlaceSearch::Failure::Connection,
                      QStringLiteral("Die Ortssuche ist nicht erreichbar: keine Internetverbindung?"));
    case HttpAnswer::Failure::None:
        break;
    }
    if (http.status >= 400)
        return failed(PlaceSearch::Failure::Http,
                      QStringLiteral("Die Ortssuche meldet einen Fehler (HTTP %1).").arg(http.status));
    const QByteArray &body = http.body;
    PlaceSearch answer = parseGeocoderBody(body);
    if (answer.failure != PlaceSearch::Failure::None)
        return answer;
    if (answer.places.isEmpty())
        answer.message = QStringLiteral("Kein Ort gefunden für \"%1\".").arg(query.simplified());
    cache_.insert(key, answer);
    return answer;
}
