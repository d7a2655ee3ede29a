#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "MapGrid.h"
#include "PickedCoordinate.h"
#include "ReferenceSystem.h"

// What the observation form asks of the map picker, and what it gets back.
struct MapPickRequest {
    std::optional<MapGrid::Notation> grid; // the form's grid system
    int strip = 0;                         // the form's Gauss-Krüger strip, 0 for none
    // Where the map opens: the form's point, else the outline of its cell;
    // neither for a form without a valid reference. viewKey names what they
    // were made of, so that the map the user left stays when it is unchanged.
    std::optional<MapGrid::LatLng> point;
    std::optional<std::array<MapGrid::LatLng, 4>> cell;
    QString viewKey;
    QString radius; // the form's uncertainty radius in metres, as typed
};
struct MapPickResult {
    std::optional<WgsPoint> point; // the point the picker shows
    QString gridReference;         // the cell of that point in the requested grid, or empty
    // "Raster übernehmen": the cell itself is the spatial reference.
    bool cellAsReference = false;
    QString radius; // the uncertainty radius the picker shows
};

// The start view of the map for a form's spatial reference and grid
// reference with their systems: a coordinate (LTLN, a Gauss-Krüger strip) as
// a point, a map-sheet cell as an outline; else the grid reference's cell;
// else nothing.
void setStartView(MapPickRequest &request, const QString &spatialReference, ReferenceSystem referenceSystem,
                  const QString &gridReference, ReferenceSystem gridSystem);
