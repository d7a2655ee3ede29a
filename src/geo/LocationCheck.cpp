/*
 * Compares a record's point reference with its grid cell reference through MapGrid. Each is turned
 * into a WGS84 point or cell bounds. Only when both can be read is the point's distance outside
 * the cell weighed against the datum tolerance. The same readings choose what a map picker shows
 * first.
 */
#include "LocationCheck.h"

#include "MapPick.h"
#include "ReferenceSystem.h"

std::optional<MapGrid::Notation> gridNotationOf(ReferenceSystem system)
{
    // Only the two map-sheet systems have a grid notation.
    switch (system) {
    case ReferenceSystem::QYX:
        return MapGrid::Notation::QYX;
    case ReferenceSystem::QQQ:
        return MapGrid::Notation::QQQ;
    default:
        return std::nullopt;
    }
}

std::optional<MapGrid::LatLng> pointOfReference(const QString &reference, ReferenceSystem system)
{
    // A nonzero strip number marks a Gauss-Krüger system and LTLN is read as latitude and
    // longitude; any other system gives nothing.
    if (const int strip = gaussKruegerStrip(system))
        return MapGrid::fromGaussKrueger(reference, strip);
    if (system != ReferenceSystem::LTLN)
        return std::nullopt;
    return MapGrid::fromLtln(reference);
}

std::optional<QString> locationDisagreement(const QString &spatialReference, ReferenceSystem referenceSystem,
                                            const QString &gridReference, ReferenceSystem gridSystem)
{
    const auto notation = gridNotationOf(gridSystem);
    const auto point = pointOfReference(spatialReference, referenceSystem);
    // Any part that cannot be read ends the check silently, so an unreadable reference is never
    // reported as a disagreement.
    if (!notation || !point || !MapGrid::cellBounds(gridReference, *notation))
        return std::nullopt;
    const auto outside = MapGrid::metresOutside(*point, gridReference, *notation);
    if (!outside || *outside <= MapGrid::toleranceMetres())
        return std::nullopt;
    // Names the cell the point really lies in, in the grid reference's notation, or says that it
    // lies beyond the grid.
    const auto actual = MapGrid::cellOf(*point, *notation);
    const QString where = actual ? QStringLiteral("im Raster \"%1\"").arg(*actual)
                                 : QStringLiteral("außerhalb des MTB-Rasters");
    return QStringLiteral("Der Raumbezug \"%1\" liegt nicht im Raster \"%2\", sondern %3 (%4 m entfernt).\n\r"
                          "Trotzdem speichern?")
        .arg(spatialReference.trimmed(), gridReference.trimmed(), where)
        .arg(qRound(*outside));
}

void setStartView(MapPickRequest &request, const QString &spatialReference, ReferenceSystem referenceSystem,
                  const QString &gridReference, ReferenceSystem gridSystem)
{
    request.point.reset();
    request.cell.reset();
    // Joins all four inputs, so the key changes whenever any one of them does.
    request.viewKey = QStringList{spatialReference, QString::number(int(referenceSystem)), gridReference,
                                  QString::number(int(gridSystem))}
                          .join(u'\n');
    // A readable point wins. Failing that, a spatial reference written as a map-sheet cell is
    // used, then the grid reference's cell. When none can be read, both stay reset.
    if (const auto point = pointOfReference(spatialReference, referenceSystem)) {
        request.point = point;
        return;
    }
    // A spatial reference that is a map-sheet cell, or the grid reference.
    if (referenceSystem == ReferenceSystem::QQQ || referenceSystem == ReferenceSystem::QYX) {
        const auto notation = referenceSystem == ReferenceSystem::QQQ ? MapGrid::Notation::QQQ : MapGrid::Notation::QYX;
        if ((request.cell = MapGrid::cellCorners(spatialReference.trimmed(), notation)))
            return;
    }
    if (const auto notation = gridNotationOf(gridSystem))
        request.cell = MapGrid::cellCorners(gridReference.trimmed(), *notation);
}
