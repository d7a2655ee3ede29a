#include "DarwinCorePlace.h"

#include <cmath>

#include "MapGrid.h"
#include "ReferenceSystem.h"

namespace DarwinCore {

namespace {

int radiusMetres(const QString &radius)
{
    bool whole = false;
    const int metres = radius.trimmed().toInt(&whole);
    return whole && metres > 0 ? metres : 0;
}

QString number(double value)
{
    return QString::number(value, 'f', 7);
}

} // namespace

std::optional<Place> placeOf(const QString &spatialReference, const QString &systemCode, const QString &radius)
{
    Place place;
    place.verbatimCoordinates = spatialReference;
    place.uncertaintyMetres = radiusMetres(radius);
    const ReferenceSystem system = systemOfCode(systemCode);
    if (system == ReferenceSystem::LTLN) {
        const auto point = MapGrid::fromLtln(spatialReference);
        if (!point)
            return std::nullopt;
        place.latitude = point->lat;
        place.longitude = point->lng;
        place.verbatimCoordinateSystem = QStringLiteral("decimal degrees");
        place.verbatimSRS = QStringLiteral("EPSG:4326");
        return place;
    }
    if (const int strip = gaussKruegerStrip(system)) {
        const auto point = MapGrid::fromGaussKrueger(spatialReference, strip);
        if (!point)
            return std::nullopt;
        place.latitude = point->lat;
        place.longitude = point->lng;
        place.verbatimCoordinateSystem = QStringLiteral("Gauss-Krüger");
        // DHDN / 3-degree Gauss-Kruger zones 2 to 5.
        place.verbatimSRS = QStringLiteral("EPSG:%1").arg(31464 + strip);
        return place;
    }
    if (system == ReferenceSystem::QQQ || system == ReferenceSystem::QYX) {
        const MapGrid::Notation notation = system == ReferenceSystem::QQQ ? MapGrid::Notation::QQQ
                                                                          : MapGrid::Notation::QYX;
        const auto bounds = MapGrid::cellBounds(spatialReference, notation);
        const auto corners = MapGrid::cellCorners(spatialReference, notation);
        const auto halfDiagonal = MapGrid::halfDiagonalMetres(spatialReference, notation);
        if (!bounds || !corners || !halfDiagonal)
            return std::nullopt;
        // The middle of the cell on its own datum, carried to WGS84.
        const auto middle = MapGrid::toWgs84({(bounds->south + bounds->north) / 2, (bounds->west + bounds->east) / 2});
        if (!middle)
            return std::nullopt;
        place.latitude = middle->lat;
        place.longitude = middle->lng;
        // At least the distance on the ellipsoid from the point given to the
        // cell's farthest corner: a sphere falls short by up to 17 m.
        double farthest = *halfDiagonal;
        for (const MapGrid::LatLng &corner : *corners)
            farthest = std::max(farthest, MapGrid::geodesicMetres(*middle, corner));
        place.uncertaintyMetres = std::max(place.uncertaintyMetres, int(std::ceil(farthest)));
        QString ring;
        for (int i = 0; i <= 4; ++i) {
            const MapGrid::LatLng &c = (*corners)[i % 4];
            ring += (i ? QStringLiteral(", ") : QString()) + number(c.lng) + u' ' + number(c.lat);
        }
        place.footprintWKT = QStringLiteral("POLYGON ((") + ring + QStringLiteral("))");
        place.verbatimCoordinateSystem = system == ReferenceSystem::QQQ
            ? QStringLiteral("MTB quadrant (TK25 sheet, quadrant, 16th, 64th)")
            : QStringLiteral("MTB minute field (TK25 sheet, quadrant, row and column)");
        // The sheets are laid out on DHDN's geographic coordinates.
        place.verbatimSRS = QStringLiteral("EPSG:4314");
        return place;
    }
    return std::nullopt;
}

} // namespace DarwinCore
