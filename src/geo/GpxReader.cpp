/*
 * Reads a GPX document into field positions with a streaming XML reader. readGpx checks the root
 * element, then hands each wpt to readPoint and each rte and trk to readRoute and readTrack, which
 * collect Point values that still carry a validity flag. Only after the whole document has parsed
 * does it pick one kind of point: waypoints before route points before track points. It then fails
 * on the first invalid coordinate of that kind, and thins a track to about one point a minute.
 */
#include "GpxReader.h"

#include <cmath>

#include <QXmlStreamReader>

namespace {

const QLatin1String Gpx10("http://www.topografix.com/GPX/1/0");
const QLatin1String Gpx11("http://www.topografix.com/GPX/1/1");

// Trims the text first. A value that does not parse, or parses to infinity or NaN, gives nothing,
// so an ele of "inf" leaves the altitude unset.
std::optional<double> number(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A point is kept even with bad coordinates so that readGpx can name it by its position in the
// file, and only if its kind is the one returned.
struct Point {
    FieldPosition position;
    bool valid = true;
};

// Reads one wpt or trkpt element, the reader on its start.
Point readPoint(QXmlStreamReader &xml)
{
    Point point;
    const auto lat = number(xml.attributes().value(QLatin1String("lat")));
    const auto lon = number(xml.attributes().value(QLatin1String("lon")));
    // Both must parse and lie in range. The coordinates are copied only then; otherwise latitude
    // and longitude stay 0.
    point.valid = lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180;
    if (point.valid) {
        point.position.latitude = *lat;
        point.position.longitude = *lon;
    }
    // Reads the point's children up to its end tag, skipping unknown children whole, so the reader
    // ends on the point's end and the caller's loop goes on with the next sibling.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("name")) {
            point.position.name = xml.readElementText(QXmlStreamReader::SkipChildElements).simplified();
        } else if (name == QLatin1String("ele")) {
            point.position.altitude = number(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == QLatin1String("time")) {
            // Qt reads a text without Z or an offset as local time, while one with either keeps
            // its zone. A text that does not parse gives an invalid time, which leaves the point
            // untimed.
            QDateTime time = QDateTime::fromString(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed(),
                                                   Qt::ISODateWithMs);
            // A time without a zone is UTC in GPX.
            if (time.isValid() && time.timeSpec() == Qt::LocalTime)
                time.setTimeSpec(Qt::UTC);
            point.position.time = time;
        } else {
            xml.skipCurrentElement();
        }
    }
    return point;
}

// The track points of a track, the reader on its trk start.
void readTrack(QXmlStreamReader &xml, QList<Point> &points)
{
    // Only trkseg children hold points, and within a segment only trkpt counts. Points of all
    // segments and all tracks go into one list in file order.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("trkseg")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("trkpt"))
                points.append(readPoint(xml));
            else
                xml.skipCurrentElement();
        }
    }
}

// The points of a route, as planners write them; the reader on its rte start.
void readRoute(QXmlStreamReader &xml, QList<Point> &points)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("rtept"))
            points.append(readPoint(xml));
        else
            xml.skipCurrentElement();
    }
}

// Keeps the first point always, then each timed point at least 60 s after the last kept timed one;
// untimed points after the first are dropped. Times of 0, 30, 65, 100 and 130 s keep 0, 65 and
// 130. When the first point has no time, last stays invalid, so the next timed point is kept
// whatever its time.
QList<FieldPosition> thinned(const QList<Point> &track)
{
    QList<FieldPosition> kept;
    QDateTime last;
    for (const Point &point : track) {
        const QDateTime &time = point.position.time;
        if (kept.isEmpty() || (time.isValid() && (!last.isValid() || last.secsTo(time) >= 60))) {
            kept.append(point.position);
            if (time.isValid())
                last = time;
        }
    }
    return kept;
}

} // namespace

PositionRead readGpx(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    // Fails when there is not even one start element. A syntax error reports its line, while an
    // empty or cut-off text is reported as no GPX file.
    if (!xml.readNextStartElement()) {
        return PositionRead::failure(
            xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                ? QStringLiteral("Die Datei ist keine XML-Datei (Zeile %1).").arg(xml.lineNumber())
                : QStringLiteral("Die Datei ist keine GPX-Datei."));
    }
    const QStringView ns = xml.namespaceUri();
    // Both GPX namespaces are accepted, and so is a root without any namespace.
    if (xml.name() != QLatin1String("gpx") || (ns != Gpx10 && ns != Gpx11 && !ns.isEmpty())) {
        return PositionRead::failure(QStringLiteral("Die Datei ist keine GPX-Datei."));
    }
    QList<Point> waypoints, routePoints, trackPoints;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("wpt"))
            waypoints.append(readPoint(xml));
        else if (name == QLatin1String("rte"))
            readRoute(xml, routePoints);
        else if (name == QLatin1String("trk"))
            readTrack(xml, trackPoints);
        else
            xml.skipCurrentElement();
    }
    // An error after the loop means the document broke off or went wrong partway, and every point
    // read before it is discarded.
    if (xml.hasError()) {
        return PositionRead::failure(
            QStringLiteral("Die GPX-Datei ist fehlerhaft oder unvollständig (Zeile %1).").arg(xml.lineNumber()));
    }
    // Waypoints first; else a route's points, each a place the user planned;
    // else the track, thinned.
    const QList<Point> &points = !waypoints.isEmpty() ? waypoints : !routePoints.isEmpty() ? routePoints : trackPoints;
    // Only the chosen kind is checked. A bad track point is ignored when waypoints exist, while a
    // bad waypoint fails even if the file also has a track. The message counts from 1 and quotes
    // at most 40 characters of the name.
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (!points[i].valid) {
            const QString &name = points[i].position.name;
            return PositionRead::failure(
                QStringLiteral("Die GPX-Datei enthält ungültige Koordinaten (%1. Punkt%2).")
                    .arg(i + 1)
                    .arg(name.isEmpty() ? QString() : QStringLiteral(" „%1“").arg(name.left(40))));
        }
    }
    if (points.isEmpty()) {
        return PositionRead::failure(QStringLiteral("Die GPX-Datei enthält keine Wegpunkte und keine Trackpunkte."));
    }
    // Compares addresses to learn which list was chosen. Only track points are thinned; waypoints
    // and route points come back whole.
    if (&points == &trackPoints)
        return thinned(trackPoints);
    QList<FieldPosition> positions;
    for (const Point &point : points)
        positions.append(point.position);
    return positions;
}
