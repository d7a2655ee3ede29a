/*
 * Turns a coordinate text picked on the map into the latitude/longitude notation of the spatial
 * reference, and checks the numbers the map page sends. plainDecimal and both forms of plainPoint
 * accept only plain decimals within range and rewrite exponent notation as plain digits. wgsPoint
 * and ltlnText carry a point's numbers together with how many decimals its source gave them.
 */
#include "PickedCoordinate.h"

#include <cmath>

#include <QRegularExpression>

#include "StrExt.h"
#include "TextFunctions.h"

namespace {

// A leading minus becomes the negative hemisphere letter and is dropped, and the decimals are cut
// to five. For example, "-6" with "660719" gives "6,66071W".
QString part(const QString &whole, const QString &decimals, char16_t positive, char16_t negative)
{
    if (whole.startsWith(u'-'))
        return whole.mid(1, 99) + u',' + decimals.left(5) + QChar(negative);
    return whole + u',' + decimals.left(5) + QChar(positive);
}

} // namespace

QString pickedCoordinateToLtln(const QString &T)
{
    const CharSet comma{u','}, dot{u'.'};
    // For example, "49.451870, 6.66071" splits into "49.451870" and " 6.66071", then each part
    // splits at its dot into whole degrees and decimals.
    const QString a = ExtractWordN(1, T, comma);
    const QString b = ExtractWordN(2, T, comma);
    const QString lw = trimControls(ExtractWordN(1, a, dot));
    const QString ld = ExtractWordN(2, a, dot);
    const QString gw = trimControls(ExtractWordN(1, b, dot));
    const QString gd = ExtractWordN(2, b, dot);
    return part(lw, ld, u'N', u'S') + u';' + part(gw, gd, u'E', u'W');
}

std::optional<QString> plainDecimal(const QString &text, double limit)
{
    // At most three integer digits and fifteen decimals; nothing else, no sign but a leading
    // minus, and no blanks.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{1,15})?$"));
    static const QRegularExpression scientific(QStringLiteral("^-?[0-9](\\.[0-9]{1,15})?e-[0-9]{1,3}$"));
    const bool isPlain = plain.match(text).hasMatch();
    if (!isPlain && !scientific.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    // A scientific value is rewritten with nine decimals, so "1.5e-7" becomes "0.000000150"; plain
    // text is returned unchanged.
    return isPlain ? text : QString::number(value, 'f', 9);
}

std::optional<PlainPoint> plainPoint(const QString &lat, const QString &lng)
{
    const auto plainLat = plainDecimal(lat, 90);
    const auto plainLng = plainDecimal(lng, 180);
    if (!plainLat || !plainLng)
        return std::nullopt;
    return PlainPoint{*plainLat, *plainLng};
}

std::optional<PlainPoint> plainPoint(const QString &coordinate)
{
    const QStringList parts = coordinate.split(u',');
    // Exactly one comma is required, so "1,2,3" and a text without a comma both fail.
    if (parts.size() != 2)
        return std::nullopt;
    return plainPoint(parts[0].trimmed(), parts[1].trimmed());
}

QString ltlnText(const WgsPoint &point)
{
    // The digits as the source gave them, then cut as a picked text is.
    return pickedCoordinateToLtln(QString::number(point.lat, 'f', point.latDecimals) + QStringLiteral(", ")
                                  + QString::number(point.lng, 'f', point.lngDecimals));
}

WgsPoint wgsPoint(const PlainPoint &point)
{
    auto decimals = [](const QString &text) {
        const qsizetype dot = text.indexOf(u'.');
        // The number of digits after the dot: "49.451870" gives 6, and "49" gives 0.
        return dot < 0 ? 0 : int(text.size() - dot - 1);
    };
    return {point.lat.toDouble(), point.lng.toDouble(), decimals(point.lat), decimals(point.lng)};
}
