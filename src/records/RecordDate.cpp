/*
 * Parses a record's date field into one or two DatePoints and writes them out as ISO 8601.
 * readPoint reads one end by splitting it at the dots and taking the year from the last part.
 * RecordDate::read splits a period at its first dash, so each side is parsed on its own and either
 * side may be empty.
 */
#include "RecordDate.h"

namespace {

// A run of exactly `digits` ASCII digits; -1 otherwise.
int number(QStringView text, int digits)
{
    // The length is checked first, so "5" fails where two digits are needed; a sign or an inner
    // blank also gives -1.
    if (text.size() != digits)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "dd.mm.yyyy", "mm.yyyy" or "yyyy", blanks around it aside.
std::optional<DatePoint> readPoint(QStringView text)
{
    // The year is always the last part: "05.2010" gives month 5 and year 2010, and "1.5.2010"
    // fails because the day and the month need two digits each. An empty text fails on its year.
    const QList<QStringView> parts = text.trimmed().split(u'.');
    if (parts.size() > 3)
        return std::nullopt;
    DatePoint point;
    point.year = number(parts.last(), 4);
    if (point.year < 0)
        return std::nullopt;
    if (parts.size() >= 2) {
        point.month = number(parts[parts.size() - 2], 2);
        if (point.month < 1 || point.month > 12)
            return std::nullopt;
    }
    if (parts.size() == 3) {
        point.day = number(parts[0], 2);
        // QDate refuses days the month lacks, such as 31.04.2024, and day 00 fails here too.
        if (point.day < 0 || !QDate(point.year, point.month, point.day).isValid())
            return std::nullopt;
    }
    return point;
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

QDate DatePoint::firstDay() const
{
    return QDate(year, month ? month : 1, day ? day : 1);
}

QDate DatePoint::lastDay() const
{
    if (day)
        return QDate(year, month, day);
    // The first of the next month minus one day, so "02.2024" ends on 29 February.
    if (month)
        return QDate(year, month, 1).addMonths(1).addDays(-1);
    return QDate(year, 12, 31);
}

QString DatePoint::iso() const
{
    return QString::number(year).rightJustified(4, u'0') + (month ? u'-' + twoDigits(month) : QString())
        + (day ? u'-' + twoDigits(day) : QString());
}

std::optional<RecordDate> RecordDate::read(const QString &text)
{
    RecordDate date;
    // The first dash marks a period: "2009-" gives start 2009 and no end, while a lone "-" is
    // refused.
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        date.start = readPoint(text);
        if (!date.start)
            return std::nullopt;
        date.end = date.start;
        return date;
    }
    // A period: each end a date of its own, an empty one open.
    date.period = true;
    const QStringView from = QStringView(text).left(dash).trimmed();
    const QStringView to = QStringView(text).mid(dash + 1).trimmed();
    if (from.isEmpty() && to.isEmpty())
        return std::nullopt;
    if (!from.isEmpty() && !(date.start = readPoint(from)))
        return std::nullopt;
    if (!to.isEmpty() && !(date.end = readPoint(to)))
        return std::nullopt;
    return date;
}

QString RecordDate::iso() const
{
    // For a single date, read() always sets start.
    if (!period)
        return start->iso();
    return (start ? start->iso() : QStringLiteral("..")) + u'/' + (end ? end->iso() : QStringLiteral(".."));
}
