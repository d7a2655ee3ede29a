#pragma once

#include <optional>

#include <QString>

// Where a record was made, as Darwin Core says it: a WGS84 point from every
// notation the form takes, the uncertainty around it, the cell as a polygon
// when the reference is one, and the reference as it was typed.
namespace DarwinCore {

struct Place {
    double latitude = 0;  // WGS84 degrees, north positive
    double longitude = 0; // WGS84 degrees, east positive
    // coordinateUncertaintyInMeters; 0 when the record gives none.
    int uncertaintyMetres = 0;
    // footprintWKT of a grid cell in WGS84 (footprintSRS "EPSG:4326"); empty
    // for a point.
    QString footprintWKT;
    QString verbatimCoordinates;
    QString verbatimCoordinateSystem;
    QString verbatimSRS;
};

// The place of a spatial reference in its system ("LTLN", "GKr2" to "GKr5",
// "QQQ", "QYX") with the record's uncertainty radius in metres (USR, may be
// empty). A cell gives its middle, as the uncertainty at least the distance
// on the WGS84 ellipsoid from there to its farthest corner, and its outline; Gauss-Krüger goes from DHDN through PROJ
// as the map grid does. Nothing for a reference that is none of these.
std::optional<Place> placeOf(const QString &spatialReference, const QString &systemCode, const QString &radius);

} // namespace DarwinCore
