/*
 * Decides whether a request from the map page is exactly one tile fetch, either from a {z}/{x}/{y}
 * tile server or as a WMS GetMap call. Both checks first match scheme, host and port against the
 * configured address. They then compare the path or query with what the map itself would send, and
 * finally require the tile numbers to lie inside the grid of that zoom. Anything that does not fit
 * returns false.
 */
#include "TileRequest.h"

#include <optional>

#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace {

bool sameServer(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// A whole number as a tile coordinate: digits without a leading zero.
std::optional<qint64> coordinate(QStringView digits)
{
    // At most ten digits keeps the value well inside qint64, and a leading zero is refused so each
    // tile has one spelling: "07" fails, "0" and "7" pass.
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == u'0'))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

bool isTileRequest(const QByteArray &method, const QUrl &url, const QString &tileTemplate, int maxZoom)
{
    const QUrl templateUrl(tileTemplate);
    if (method != "GET" || !url.isValid() || !sameServer(url, templateUrl) || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return false;
    // The template's path as written (its braces unencoded), each
    // placeholder a group of digits.
    const qsizetype hostAt = tileTemplate.indexOf(QLatin1String("://"));
    // The path is cut from the template text itself rather than through QUrl, so its braces stay
    // literal and the placeholder pattern can find them.
    const qsizetype pathAt = hostAt < 0 ? -1 : tileTemplate.indexOf(u'/', hostAt + 3);
    if (pathAt < 0)
        return false;
    const QString templatePath = tileTemplate.mid(pathAt);
    static const QRegularExpression placeholder(QStringLiteral("\\{([zxy])\\}"));
    QString pattern = QStringLiteral("^");
    QString order;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(templatePath); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Literal text between placeholders is escaped, and each placeholder becomes a digit group
        // whose letter is recorded. For ".../WEBMERCATOR/{z}/{y}/{x}.png" the order is "zyx" and
        // the pattern ends in /([0-9]+)/([0-9]+)/([0-9]+)\.png$.
        pattern += QRegularExpression::escape(templatePath.mid(at, m.capturedStart() - at));
        pattern += QStringLiteral("([0-9]+)");
        order += m.captured(1);
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(templatePath.mid(at)) + u'$';
    // Each of z, x and y must appear exactly once; three groups with a repeat such as "zzx" fail
    // here.
    if (order.size() != 3 || !order.contains(u'z') || !order.contains(u'x') || !order.contains(u'y'))
        return false;
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(url.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return false;
    qint64 z = -1, x = -1, y = -1;
    for (int i = 0; i < 3; ++i) {
        // Each group is assigned by the recorded order, so a template writing {y} before {x} still
        // fills the right variable.
        const auto value = coordinate(match.capturedView(i + 1));
        if (!value)
            return false;
        (order[i] == u'z' ? z : order[i] == u'x' ? x : y) = *value;
    }
    // Capping z at 30 keeps the shift below in range. Example: z=3 gives size 8, so x and y from 0
    // to 7 pass and /3/8/2.png fails.
    if (z < 0 || z > maxZoom || z > 30)
        return false;
    const qint64 size = qint64(1) << z;
    return x < size && y < size;
}

bool isWmsTileRequest(const QByteArray &method, const QUrl &url, const QString &getMapBase, const QString &layers,
                      int maxZoom)
{
    const QUrl base(getMapBase);
    if (method != "GET" || !url.isValid() || !base.isValid() || !sameServer(url, base) || url.hasFragment()
        || !url.userInfo().isEmpty() || url.path(QUrl::FullyEncoded) != base.path(QUrl::FullyEncoded))
        return false;
    QHash<QString, QString> items;
    // The base's own items first, as written; then the request's keys.
    QHash<QString, QString> required;
    // Base items are keyed in lower case, so their case in the request does not matter; the fixed
    // keys inserted later overwrite a base item of the same name.
    for (const auto &[key, value] : QUrlQuery(base).queryItems(QUrl::FullyDecoded))
        required.insert(key.toLower(), value);
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        // A key repeated in any letter case refuses the request, so a second value cannot ride
        // along.
        if (items.contains(k))
            return false;
        items.insert(k, value);
    }
    const QString version = items.value(QStringLiteral("version"));
    const QString crsKey = version == u"1.3.0" ? QStringLiteral("crs") : QStringLiteral("srs");
    // The version is compared as exact text here, and it also chooses whether the projection key
    // is crs or srs.
    if (version != u"1.1.1" && version != u"1.3.0")
        return false;
    required.insert(QStringLiteral("service"), QStringLiteral("WMS"));
    required.insert(QStringLiteral("request"), QStringLiteral("GetMap"));
    required.insert(QStringLiteral("version"), version);
    required.insert(QStringLiteral("layers"), layers);
    required.insert(QStringLiteral("styles"), QString());
    required.insert(QStringLiteral("width"), QStringLiteral("256"));
    required.insert(QStringLiteral("height"), QStringLiteral("256"));
    required.insert(crsKey, QStringLiteral("EPSG:3857"));
    const QString format = items.value(QStringLiteral("format")),
                  transparent = items.value(QStringLiteral("transparent"));
    if (format != u"image/png" && format != u"image/jpeg")
        return false;
    if (transparent != u"true" && transparent != u"false")
        return false;
    // The required keys plus exactly three others. Format and transparent are known present from
    // the checks above, and a missing bbox fails below, because splitting an empty text gives one
    // part.
    if (items.size() != required.size() + 3) // and format, transparent, bbox
        return false;
    for (auto it = required.constBegin(); it != required.constEnd(); ++it)
        if (!items.contains(it.key()) || items.value(it.key()).compare(it.value(), Qt::CaseInsensitive) != 0)
            return false;
    // The box: one tile of the web map's grid.
    const QStringList box = items.value(QStringLiteral("bbox")).split(u',');
    if (box.size() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = box[i].toDouble(&ok);
        // Each corner must be a finite number of at most 40 characters.
        if (!ok || !std::isfinite(v[i]) || box[i].size() > 40)
            return false;
    }
    constexpr double Origin = 20037508.342789244;
    // Tiles at zoom z are 2*Origin/2^z wide, and the size halves at each step, so at most one zoom
    // can match the box. Example: at z=1 the size is Origin, and bbox -Origin,0,0,Origin gives
    // x=0, y=0 in a 2×2 grid.
    for (int z = 0; z <= maxZoom && z <= 30; ++z) {
        const double size = 2 * Origin / double(qint64(1) << z);
        const double tolerance = size * 1e-6;
        if (std::abs((v[2] - v[0]) - size) > tolerance || std::abs((v[3] - v[1]) - size) > tolerance)
            continue;
        // x counts tiles from the left edge and y from the top edge; both must be whole to within
        // a millionth of a tile.
        const double x = (v[0] + Origin) / size, y = (Origin - v[3]) / size;
        const double n = double(qint64(1) << z);
        return std::abs(x - std::round(x)) < 1e-6 && std::abs(y - std::round(y)) < 1e-6 && std::round(x) >= 0
            && std::round(x) < n && std::round(y) >= 0 && std::round(y) < n;
    }
    // No zoom up to maxZoom has tiles of this width and height.
    return false;
}
