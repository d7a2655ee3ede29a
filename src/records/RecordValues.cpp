/*
 * Reads the numbers in a record's altitude and count fields by scanning ASCII digits by hand, so
 * only exact forms pass. altitudeRangeOf moves one position through the text with skipBlanks and
 * metres, and any text left over makes the field unreadable.
 */
#include "RecordValues.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An optional minus and one to five digits from `at`; advances past them.
std::optional<QString> metres(QStringView text, qsizetype &at)
{
    const qsizetype begin = at;
    if (at < text.size() && text[at] == u'-')
        ++at;
    const qsizetype digits = at;
    // The fifth digit ends the loop, and the check below turns a sixth digit into a rejection:
    // "123456" gives nothing rather than "12345".
    while (at < text.size() && isAsciiDigit(text[at]) && at - digits < 5)
        ++at;
    if (at == digits || (at < text.size() && isAsciiDigit(text[at])))
        return std::nullopt;
    return text.sliced(begin, at - begin).toString();
}

void skipBlanks(QStringView text, qsizetype &at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
}

} // namespace

std::optional<AltitudeRange> altitudeRangeOf(const QString &altitude)
{
    qsizetype at = 0;
    skipBlanks(altitude, at);
    const auto low = metres(altitude, at);
    if (!low)
        return std::nullopt;
    skipBlanks(altitude, at);
    std::optional<QString> high = low;
    // The first number's own minus sign was taken by metres, so a '-' here is the range separator:
    // "-5 - 10" reads as -5 up to 10.
    if (at < altitude.size() && altitude[at] == u'-') {
        ++at;
        skipBlanks(altitude, at);
        high = metres(altitude, at);
        if (!high)
            return std::nullopt;
        skipBlanks(altitude, at);
    }
    if (at != altitude.size())
        return std::nullopt;
    // The order is decided by value while the text is kept as written: "450-300" gives low "300"
    // and high "450".
    if (low->toInt() <= high->toInt())
        return AltitudeRange{*low, *high};
    return AltitudeRange{*high, *low};
}

std::optional<int> wholeCountOf(const QString &count)
{
    const QString digits = count.trimmed();
    // The nine-digit cap keeps the number within int, since 999999999 fits.
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (const QChar c : digits)
        if (!isAsciiDigit(c))
            return std::nullopt;
    return digits.toInt();
}
