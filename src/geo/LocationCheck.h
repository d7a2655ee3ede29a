#pragma once

#include <optional>

#include <QString>

#include "MapGrid.h"
#include "ReferenceSystem.h"

// The two locations of a record: the spatial reference (a point) and the
// grid reference (a cell), each with its system.

// The map grid of a grid system; nothing for a system that is none.
std::optional<MapGrid::Notation> gridNotationOf(ReferenceSystem system);
// The WGS84 point of a spatial reference in LTLN or a Gauss-Krüger strip;
// nothing for another system or a text that is no such reference.
std::optional<MapGrid::LatLng> pointOfReference(const QString &reference, ReferenceSystem system);

// When both are valid and the point lies outside the cell by more than the
// datum transformation may be off, the question to ask before saving;
// nothing when they agree or cannot be compared.
std::optional<QString> locationDisagreement(const QString &spatialReference, ReferenceSystem referenceSystem,
                                            const QString &gridReference, ReferenceSystem gridSystem);
