/*
 * Checks the text typed under the spatial reference against the chosen system: latitude and
 * longitude, Gauss–Krüger with a strip number, or a map sheet cell in one of two refinement
 * schemes. It also checks the altitude field. Each read* function returns a Verdict with a German
 * fault text. When the text has the exact shape the program writes, the function also gives the
 * parsed numbers and sets plain. The Is*Ok functions keep only the verdict, and checkReference
 * picks one of them by system. Parts are split at ListSeparator and DecimalSeparator, while the
 * plain-shape patterns spell out "," (and ";" for latitude and longitude).
 */
#include "CoordinateValidation.h"

#include <optional>

#include <QRegularExpression>

#include "StrExt.h"
#include "TextFunctions.h"

namespace {

const CharSet ListSep{ListSeparator};
const CharSet DecimalSep{DecimalSeparator};
const CharSet Slash{u'/'};

const QString LtlnHead = QStringLiteral("Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem ausgewählten "
                                        "Raumbezugssystem oder\n\rdie Eingabe ist fehlerhaft;\n\r\n\r");
const QString GkrHead = QStringLiteral("Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem ausgewählten "
                                       "Raumbezugssystem oder\n\rdie Eingabe ist fehlerhaft\n\r");

// Removes only blanks (U+0020), so the hemisphere letter found after it must be the last non-blank
// character.
QString trimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.left(e);
}

// A number with "," as its decimal separator: optional sign, digits with at
// most one ",", an optional exponent.
std::optional<double> toNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    double value = 0;
    int digits = 0;
    // Only ASCII digits count, because isDigit also accepts digits of other scripts. digits counts
    // the digits on both sides of the comma, so "5," gives 5 and ",5" gives 0.5.
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits)
        value = value * 10 + (text[i].unicode() - u'0');
    if (i < n && text[i] == DecimalSeparator) {
        // Each fraction digit is added with its own scale: "12,34" gives 12 + 0.3 + 0.04.
        double scale = 0.1;
        for (++i; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits, scale /= 10)
            value += scale * (text[i].unicode() - u'0');
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        int exponent = 0, exponentDigits = 0;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++exponentDigits)
            exponent = qMin(exponent * 10 + (text[i].unicode() - u'0'), 4000);
        // An "e" with no digits after it, as in "3e", makes the text no number.
        if (exponentDigits == 0)
            return std::nullopt;
        for (int k = 0; k < exponent; ++k)
            value = negativeExponent ? value / 10 : value * 10;
    }
    // Anything left over, such as a second comma or a letter, rejects the whole text.
    if (i != n)
        return std::nullopt;
    return negative ? -value : value;
}

Verdict ltlnFault(const char *line)
{
    return Verdict::fault(LtlnHead + QString::fromUtf8(line));
}

bool isOneOf(const QString &c, const char *chars)
{
    // The isEmpty test is needed because an empty string is contained in any string.
    return !c.isEmpty() && QString::fromLatin1(chars).contains(c);
}

// Sheet number and the first three characters of the refinement; the fault
// of the sheet number, if any.
std::optional<Verdict> checkSheet(const QString &str, QString q[3])
{
    const QString sheet = ExtractWordN(1, str, Slash);
    const QString refinement = ExtractWordN(2, str, Slash);
    // q holds single characters of the refinement, empty where it is shorter: for "5613/24", q is
    // "2", "4", "".
    for (int i = 0; i < 3; ++i)
        q[i] = refinement.mid(i, 1);
    // The sheet must be exactly four ASCII digits. The first refinement digit (quadrant) is
    // checked here for both schemes; later levels are checked by the callers.
    if (sheet.size() != 4)
        return Verdict::fault(QStringLiteral("Raumbezug falsch: \n\rMTB-Wert hat keine 4 Stellen"));
    for (QChar c : sheet)
        if (!isOneOf(QString(c), "0123456789"))
            return Verdict::fault(QStringLiteral("Raumbezug falsch: \n\rMTB nicht korrekt"));
    if (!q[0].isEmpty() && !isOneOf(q[0], "1234"))
        return Verdict::fault(QStringLiteral("Raumbezug falsch: \n\rQuadrant nicht korrekt"));
    return std::nullopt;
}

} // namespace

LtlnReading readLtln(const QString &str)
{
    LtlnReading reading;
    QString lat = ExtractWordN(1, str, ListSep);
    QString lng = ExtractWordN(2, str, ListSep);
    if (lat.isEmpty())
        return {ltlnFault("Breite fehlt oder Listentrenner falsch")};
    if (lng.isEmpty())
        return {ltlnFault("Länge fehlt oder Listentrenner falsch")};
    // The letter must be upper case and come last: "51,5n" fails here. ltlnAsTyped upper-cases
    // typed letters beforehand.
    const QString latEnd = trimRight(lat).right(1);
    if (latEnd != QLatin1String("N") && latEnd != QLatin1String("S"))
        return {ltlnFault("Breite hat keinen Bezeichner (N, S)")};
    const QString lngEnd = trimRight(lng).right(1);
    if (lngEnd != QLatin1String("W") && lngEnd != QLatin1String("E"))
        return {ltlnFault("Länge hat keinen Bezeichner (W, E)")};
    // Every N, S and blank is removed before the number is read, letter case aside. Any other
    // stray letter stays and makes toNumber fail.
    lat.remove(QChar(u'N'), Qt::CaseInsensitive).remove(QChar(u'S'), Qt::CaseInsensitive).remove(QChar(u' '));
    lng.remove(QChar(u'W'), Qt::CaseInsensitive).remove(QChar(u'E'), Qt::CaseInsensitive).remove(QChar(u' '));
    const QString latDecimals = ExtractWordN(2, lat, DecimalSep);
    const QString lngDecimals = ExtractWordN(2, lng, DecimalSep);

    // The hemisphere letter carries the sign, so a negative number is no
    // latitude or longitude at all.
    const auto latValue = toNumber(lat);
    if (!latValue)
        return {ltlnFault("Fehler in der Notation von Breite oder Länge")};
    // The range is half-open, 0 ≤ latitude < 90, so 90° itself is rejected; the same holds for
    // longitude below 180.
    if (*latValue >= 90 || *latValue < 0)
        return {ltlnFault("Breite nicht zwischen 0° und 90°")};
    const auto lngValue = toNumber(lng);
    if (!lngValue)
        return {ltlnFault("Fehler in der Notation von Breite oder Länge")};
    if (*lngValue >= 180 || *lngValue < 0)
        return {ltlnFault("Länge nicht zwischen 0° und 180°")};
    // The decimal counts come from the cleaned text, after the range checks.
    if (latDecimals.size() > 5)
        return {ltlnFault("Breite hat mehr als 5 Dezimalstellen")};
    if (lngDecimals.size() > 5)
        return {ltlnFault("Länge hat mehr als 5 Dezimalstellen")};
    // The hemisphere letters give the signs.
    reading.lat = latEnd == QLatin1String("S") ? -*latValue : *latValue;
    reading.lng = lngEnd == QLatin1String("W") ? -*lngValue : *lngValue;
    static const QRegularExpression plain(
        QStringLiteral("^([0-9]{1,2}(?:,[0-9]{1,5})?)([NS]);([0-9]{1,3}(?:,[0-9]{1,5})?)([EW])$"));
    if (const QRegularExpressionMatch m = plain.match(str.trimmed()); m.hasMatch()) {
        // The nearest doubles to the digits as written.
        reading.lat = QString(m.captured(1)).replace(DecimalSeparator, u'.').toDouble();
        reading.lng = QString(m.captured(3)).replace(DecimalSeparator, u'.').toDouble();
        if (m.captured(2) == QLatin1String("S"))
            reading.lat = -reading.lat;
        if (m.captured(4) == QLatin1String("W"))
            reading.lng = -reading.lng;
        reading.plain = true;
    }
    return reading;
}

Verdict IsLTLNOk(const QString &str)
{
    return readLtln(str).verdict;
}

GaussKruegerReading readGaussKrueger(const QString &str, const QString &stripnr)
{
    GaussKruegerReading reading;
    QString x = ExtractWordN(1, str, ListSep);
    QString y = ExtractWordN(2, str, ListSep);
    const QString xDecimals = ExtractWordN(2, x, DecimalSep);
    const QString yDecimals = ExtractWordN(2, y, DecimalSep);
    // Each part is split into its whole part and its decimals, and the lengths are checked on the
    // whole part alone.
    x = ExtractWordN(1, x, DecimalSep);
    y = ExtractWordN(1, y, DecimalSep);

    // Unlike the other checks, every fault is collected. For "123456;1234567" with strip "3", the
    // message names both x's length and the expected strip number.
    QString faults;
    const QString nl = QStringLiteral("\n\r");
    const QString separator = QStringLiteral("Listentrenner aktuell: ") + QChar(ListSeparator);
    if (x.isEmpty())
        faults += nl + QStringLiteral("x-Wert fehlt oder Listentrenner falsch") + nl + separator;
    if (y.isEmpty())
        faults += nl + QStringLiteral("y-Wert fehlt oder Listentrenner falsch") + nl + separator;
    if (x.size() != 7)
        faults += nl + QStringLiteral("x-Wert hat keine 7 Stellen");
    if (y.size() != 7)
        faults += nl + QStringLiteral("y-Wert hat keine 7 Stellen");
    if (xDecimals.size() > 5)
        faults += nl + QStringLiteral("Maximal fünf Dezimalstellen erlaubt");
    if (yDecimals.size() > 5)
        faults += nl + QStringLiteral("Maximal fünf Dezimalstellen erlaubt");
    // The first digit of x's whole part must be the strip number passed in.
    if (x.left(1) != stripnr || x.isEmpty())
        faults += nl + QStringLiteral("Streifennummer ") + stripnr + QStringLiteral(" erwartet");
    if (!faults.isEmpty())
        return {Verdict::fault(GkrHead + faults)};
    // Placed on the map only when both parts are plain numbers.
    static const QRegularExpression number(QStringLiteral("^[0-9]+(,[0-9]{1,5})?$"));
    const QStringList parts = str.trimmed().split(ListSeparator);
    // Both parts must be plain: "3456789,12;5678901" gives x = 3456789.12 and y = 5678901.
    if (parts.size() == 2 && number.match(parts[0]).hasMatch() && number.match(parts[1]).hasMatch()) {
        reading.x = QString(parts[0]).replace(DecimalSeparator, u'.').toDouble();
        reading.y = QString(parts[1]).replace(DecimalSeparator, u'.').toDouble();
        reading.plain = true;
    }
    return reading;
}

Verdict IsGKrOk(const QString &str, const QString &stripnr)
{
    return readGaussKrueger(str, stripnr).verdict;
}

namespace {

// The cell as the program writes it: sheet and refinement, each level only
// after the one before it.
void readPlainCell(MtbReading &reading, const QString &str, const QRegularExpression &plain)
{
    const QRegularExpressionMatch m = plain.match(str.trimmed());
    if (!m.hasMatch())
        return;
    // Groups 1 and 2 are the first and last two digits of the sheet: "5613/24" gives row 56 and
    // column 13.
    reading.row = m.captured(1).toInt();
    reading.column = m.captured(2).toInt();
    // Stops at the first empty level, so refinement holds only the levels given in sequence:
    // "5613/24" gives [2, 4].
    for (int level = 3; level <= m.lastCapturedIndex() && !m.captured(level).isEmpty(); ++level)
        reading.refinement.append(m.captured(level).toInt());
    reading.plain = true;
}

} // namespace

MtbReading readMtbQqq(const QString &str)
{
    MtbReading reading;
    // Up to three refinement digits, each 1–4, after the slash.
    static const QRegularExpression plain(QStringLiteral("^([0-9]{2})([0-9]{2})(?:/([1-4]?)([1-4]?)([1-4]?))?$"));
    readPlainCell(reading, str, plain);
    QString q[3];
    // checkSheet covers the sheet and the first digit. The second and third characters must each
    // be 1–4 when present.
    if (auto fault = checkSheet(str, q))
        reading.verdict = *fault;
    else if (!q[1].isEmpty() && !isOneOf(q[1], "1234"))
        reading.verdict = Verdict::fault(QStringLiteral("Raumbezug falsch: \n\r16tel-Raster nicht korrekt"));
    else if (!q[2].isEmpty() && !isOneOf(q[2], "1234"))
        reading.verdict = Verdict::fault(QStringLiteral("Raumbezug falsch: \n\r64tel-Raster nicht korrekt"));
    return reading;
}

MtbReading readMtbQyx(const QString &str)
{
    MtbReading reading;
    static const QRegularExpression plain(
        QStringLiteral("^([0-9]{2})([0-9]{2})(?:/(?:([1-4])(?:([1-3])([1-5]))?)?)?$"));
    readPlainCell(reading, str, plain);
    QString q[3];
    if (auto fault = checkSheet(str, q))
        reading.verdict = *fault;
    else if ((!q[1].isEmpty() || !q[2].isEmpty()) && (!isOneOf(q[1], "123") || !isOneOf(q[2], "12345")))
        reading.verdict = Verdict::fault(QStringLiteral("Raumbezug falsch: \n\rMinutenfeld nicht korrekt"));
    return reading;
}

Verdict IsMTBQQQOk(const QString &str)
{
    return readMtbQqq(str).verdict;
}

Verdict IsMTBQYXOk(const QString &str)
{
    return readMtbQyx(str).verdict;
}

QString ltlnAsTyped(const QString &text)
{
    QString out = text;
    // Turns a typed "." into the decimal separator and the lower-case hemisphere letters into
    // upper case, as readLtln's last-letter check requires.
    for (QChar &c : out) {
        if (c == u'.')
            c = DecimalSeparator;
        else if (c == u'n' || c == u'e' || c == u's' || c == u'w')
            c = c.toUpper();
    }
    return out;
}

Verdict checkReference(ReferenceSystem system, const QString &text)
{
    switch (system) {
    case ReferenceSystem::None:
        return {};
    case ReferenceSystem::LTLN:
        return IsLTLNOk(text);
    case ReferenceSystem::GKr2:
    case ReferenceSystem::GKr3:
    case ReferenceSystem::GKr4:
    case ReferenceSystem::GKr5:
        // The strip number of the chosen Gauss–Krüger system, as text, is what x's first digit
        // must equal.
        return IsGKrOk(text, QString::number(gaussKruegerStrip(system)));
    case ReferenceSystem::QQQ:
        return IsMTBQQQOk(text);
    case ReferenceSystem::QYX:
        return IsMTBQYXOk(text);
    }
    // Reached only for a value outside the listed systems.
    return {};
}

Verdict IsHoeheOK(const QString &cHoehenstr)
{
    const QString head = QStringLiteral("Höhenlage nicht korrekt: \n\r");
    // At most one "-" is allowed, joining a range "lower-upper", and it may not stand first or
    // last.
    if (CountPos(QStringLiteral("-"), cHoehenstr) >= 2)
        return Verdict::fault(head + QStringLiteral("Zeichen \"-\" doppelt in der Höhenspanne"));
    if (cHoehenstr.startsWith(u'-'))
        return Verdict::fault(head + QStringLiteral("Zeichen \"-\" am Anfang"));
    if (cHoehenstr.endsWith(u'-'))
        return Verdict::fault(head + QStringLiteral("Zeichen \"-\" am Ende"));

    // Conversion failures from val are counted rather than rejected, and the count goes into every
    // Verdict returned below.
    int convertErrors = 0;
    auto value = [&](const QString &text) {
        bool failed = false;
        const int v = val(text, &failed);
        convertErrors += failed ? 1 : 0;
        return v;
    };
    const QString everest = head + QStringLiteral("Sie haben über dem Mt.Everest kartiert");
    const qsizetype dash = cHoehenstr.indexOf(u'-');
    if (dash < 0) {
        // 8848 is the highest allowed value: "8848" passes, while "8849" does not.
        if (value(cHoehenstr) > 8848)
            return Verdict::fault(everest, convertErrors);
        return {true, {}, convertErrors};
    }
    const int lower = value(cHoehenstr.left(dash));
    // Takes at most 99 characters after the dash.
    const int upper = value(cHoehenstr.mid(dash + 1, 99));
    if (lower > 8848 || upper > 8848)
        return Verdict::fault(everest, convertErrors);
    // A range must strictly rise: "500-400" and "500-500" are faults, while "400-500" passes.
    if (upper < lower)
        return Verdict::fault(head + QStringLiteral("2. Wert der Höhenspanne unter erstem Wert"), convertErrors);
    if (upper == lower)
        return Verdict::fault(head + QStringLiteral("2. Wert der Höhenspanne gleich erstem Wert"), convertErrors);
    return {true, {}, convertErrors};
}
