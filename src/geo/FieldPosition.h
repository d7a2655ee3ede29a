#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "Outcome.h"
#include "PickedCoordinate.h"

// A position taken in the field: a GPS receiver's waypoint or track point,
// or where a photo was taken. Only what the file holds is set.
struct FieldPosition {
    QString name;                          // the waypoint's name; empty when the file gives none
    double latitude = 0;                   // WGS84 degrees, north positive
    double longitude = 0;                  // WGS84 degrees, east positive
    std::optional<double> altitude;        // metres above sea level
    QDateTime time;                        // invalid when absent; UTC (GPX) or local time (photo)
    std::optional<double> horizontalError; // metres

    // The time as the clock of this computer shows it.
    QDateTime localTime() const { return time.isValid() ? time.toLocalTime() : QDateTime(); }
    // The point as numbers, to the micro-degree a receiver gives.
    WgsPoint point() const { return {latitude, longitude, 6, 6}; }
};

// What a position file gave: its positions in file order (at least one), or
// a German sentence saying why there are none.
using PositionRead = Outcome<QList<FieldPosition>>;

// A GPX file larger than this is refused rather than read.
inline constexpr qint64 MaxGpxBytes = 64 * 1024 * 1024;
// Of a photo only its start is read: the EXIF block lies in the first
// segments, and it is at most 64 KB.
inline constexpr qint64 PhotoHeadBytes = 1024 * 1024;

// A GPX file, a JPEG photo or a HEIF photo (HEIC), told apart by its first
// bytes; anything else is refused as neither.
PositionRead readPositionFile(const QString &path);
// The same on a thread of its own while the window keeps painting (no key
// or click reaches it meanwhile): a 64 MB GPX file takes seconds. A read not
// done within limitMs is given up with its German reason.
PositionRead readPositionFileWhileWaiting(const QString &path, int limitMs = 120000);
// readPositionFile without giving the parse's memory back.
PositionRead readPositionFileOnce(const QString &path);
