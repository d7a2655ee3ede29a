#include "DarwinCoreTerms.h"

#include <QDate>
#include <QRegularExpression>

namespace DarwinCore {

namespace {

// One date of the record file: "dd.mm.yyyy", "mm.yyyy" or "yyyy".
std::optional<EventDate> oneDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(?:(?:(\\d{2})\\.)?(\\d{2})\\.)?(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    EventDate date;
    date.year = m.captured(3);
    date.month = m.captured(2);
    date.day = m.captured(1);
    const int month = date.month.toInt();
    if (!date.month.isEmpty() && (month < 1 || month > 12))
        return std::nullopt;
    if (!date.day.isEmpty() && !QDate(date.year.toInt(), month, date.day.toInt()).isValid())
        return std::nullopt;
    date.iso = date.year + (date.month.isEmpty() ? QString() : u'-' + date.month)
        + (date.day.isEmpty() ? QString() : u'-' + date.day);
    return date;
}

QString urn(const QUuid &uuid)
{
    return QStringLiteral("urn:uuid:") + uuid.toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<EventDate> eventDateOf(const QString &savedDate)
{
    const qsizetype dash = savedDate.indexOf(u'-');
    if (dash < 0)
        return oneDate(savedDate); // year, month and day as far as the date goes
    // A period: each end as an ISO date, an open end as "..".
    const QString from = savedDate.left(dash).trimmed(), to = savedDate.mid(dash + 1).trimmed();
    if (from.isEmpty() && to.isEmpty())
        return std::nullopt;
    const auto start = from.isEmpty() ? std::optional<EventDate>(EventDate{QStringLiteral(".."), {}, {}, {}})
                                      : oneDate(from);
    const auto end = to.isEmpty() ? std::optional<EventDate>(EventDate{QStringLiteral(".."), {}, {}, {}}) : oneDate(to);
    if (!start || !end)
        return std::nullopt;
    EventDate period;
    period.iso = start->iso + u'/' + end->iso;
    return period;
}

std::optional<DayRange> dayRangeOf(const QString &savedDate)
{
    const qsizetype dash = savedDate.indexOf(u'-');
    const QString from = (dash < 0 ? savedDate : savedDate.left(dash)).trimmed();
    const QString to = (dash < 0 ? savedDate : savedDate.mid(dash + 1)).trimmed();
    if (from.isEmpty() && to.isEmpty())
        return std::nullopt;
    const auto start = from.isEmpty() ? std::nullopt : oneDate(from);
    const auto end = to.isEmpty() ? std::nullopt : oneDate(to);
    if ((!from.isEmpty() && !start) || (!to.isEmpty() && !end))
        return std::nullopt;
    DayRange range;
    if (start)
        range.first = QDate(start->year.toInt(), start->month.isEmpty() ? 1 : start->month.toInt(),
                            start->day.isEmpty() ? 1 : start->day.toInt());
    if (end) {
        const int year = end->year.toInt();
        if (!end->day.isEmpty())
            range.last = QDate(year, end->month.toInt(), end->day.toInt());
        else if (!end->month.isEmpty())
            range.last = QDate(year, end->month.toInt(), 1).addMonths(1).addDays(-1);
        else
            range.last = QDate(year, 12, 31);
    }
    return range;
}

IsoDate isoDateOf(const EventDate &date, const QString &savedDate)
{
    const qsizetype slash = date.iso.indexOf(u'/');
    if (slash < 0 || !date.iso.contains(QStringLiteral("..")))
        return {date.iso, QString()};
    const QString from = date.iso.left(slash), to = date.iso.mid(slash + 1);
    if (to == u"..")
        return {from, QStringLiteral("Zeitraum \"%1\": Beginn %2, Ende offen").arg(savedDate.trimmed(), from)};
    return {to, QStringLiteral("Zeitraum \"%1\": Ende %2, Beginn offen").arg(savedDate.trimmed(), to)};
}

QString taxonRankOf(const QString &scientificName)
{
    static const struct {
        const char *marker;
        const char *rank;
    } markers[] = {{"ssp.", "subspecies"},
                   {"subsp.", "subspecies"},
                   {"var.", "variety"},
                   {"f.", "form"},
                   {"agg.", "speciesAggregate"}};
    const QStringList words = scientificName.split(u' ', Qt::SkipEmptyParts);
    // The marker stands after the genus and the epithet.
    for (qsizetype i = 2; i < words.size(); ++i)
        for (const auto &m : markers)
            if (words[i] == QLatin1String(m.marker))
                return QString::fromLatin1(m.rank);
    return QString();
}

QString eventId(const QUuid &installation, const QString &recordFileName)
{
    return urn(QUuid::createUuidV5(installation, QStringLiteral("event\n") + recordFileName));
}

QString occurrenceId(const QUuid &installation, const QString &recordFileName, const QString &scientificName)
{
    // The file name's length first: no file and taxon run together into
    // the text of another pair.
    return urn(QUuid::createUuidV5(installation,
                                   QStringLiteral("occurrence\n%1:").arg(recordFileName.size()) + recordFileName + u'\n'
                                       + scientificName));
}

} // namespace DarwinCore
