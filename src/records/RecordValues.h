#pragma once

#include <optional>

#include <QString>

// The record's numbers as its fields hold them, read in one place for every
// exchange.

// "312", "300-450", "300 - 450", "-5": the lowest and the highest altitude
// in metres, as written, the lower first; nothing for any other text.
struct AltitudeRange {
    QString low;
    QString high;
};
std::optional<AltitudeRange> altitudeRangeOf(const QString &altitude);

// A taxon's count as a whole number of up to nine digits, blanks around it
// aside ("0", " 12 "); nothing for a count written as text ("viele",
// "ca. 20", "2-3").
std::optional<int> wholeCountOf(const QString &count);
