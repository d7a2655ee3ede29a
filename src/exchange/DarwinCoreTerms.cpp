#include "DarwinCoreTerms.h"

#include <QDate>

#include "RecordDate.h"

namespace DarwinCore {

namespace {

QString urn(const QUuid &uuid)
{
    return QStringLiteral("urn:uuid:") + uuid.toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<EventDate> eventDateOf(const QString &savedDate)
{
    const auto date = RecordDate::read(savedDate);
    if (!date)
        return std::nullopt;
    EventDate event;
    event.iso = date->iso();
    if (!date->period) {
        // Year, month and day as far as the date goes.
        event.year = QString::number(date->start->year).rightJustified(4, u'0');
        if (date->start->month)
            event.month = QString::number(date->start->month).rightJustified(2, u'0');
        if (date->start->day)
            event.day = QString::number(date->start->day).rightJustified(2, u'0');
    }
    return event;
}

std::optional<DayRange> dayRangeOf(const QString &savedDate)
{
    const auto date = RecordDate::read(savedDate);
    if (!date)
        return std::nullopt;
    DayRange range;
    if (date->start)
        range.first = date->start->firstDay();
    if (date->end)
        range.last = date->end->lastDay();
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
