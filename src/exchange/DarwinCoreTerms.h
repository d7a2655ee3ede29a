#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QUuid>

// The terms of a record that Darwin Core writes in its own forms: the date
// in ISO 8601, the rank a name states, and identifiers that stay the same at
// every export.
namespace DarwinCore {

// eventDate and, for a single day, year, month and day.
struct EventDate {
    QString iso; // "2010-05-01", "2010-05", "2010", "2024-04-01/2024-04-03", "2024-04-01/.."
    QString year, month, day;
};

// The date as the record file holds it ("01.05.2010", "05.2010", "2010", a
// period "A-B", an open one "A-" or "-B"); nothing for a text that is none.
std::optional<EventDate> eventDateOf(const QString &savedDate);

// The first and the last day a record's date covers ("05.2010": 1 to 31
// May); the open end of a period is an invalid date.
struct DayRange {
    QDate first, last;
};
std::optional<DayRange> dayRangeOf(const QString &savedDate);

// What eventDate takes where readers parse ISO 8601-1 only (GBIF's among
// them): for an open period the known end alone, with a German remark that
// says which end is open; else the date as eventDateOf gives it.
struct IsoDate {
    QString eventDate;
    QString openRemark; // empty unless the period is open
};
IsoDate isoDateOf(const EventDate &date, const QString &savedDate);

// taxonRank where the name says it: "subspecies" (ssp., subsp.), "variety"
// (var.), "form" (f.), "speciesAggregate" (agg.); empty otherwise.
QString taxonRankOf(const QString &scientificName);

// eventID and occurrenceID: name-based UUIDs ("urn:uuid:…") of the
// installation's namespace and the record file's name (and the taxon's name
// for an occurrence). The same record file gives the same identifiers at
// every export, also after it was corrected and saved back; two files never
// share one, nor two taxa of a file (a record holds each name once).
QString eventId(const QUuid &installation, const QString &recordFileName);
QString occurrenceId(const QUuid &installation, const QString &recordFileName, const QString &scientificName);

} // namespace DarwinCore
