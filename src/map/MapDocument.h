#pragma once

#include <array>

#include <QList>
#include <QString>
#include <QStringList>

#include "MapGrid.h"

// The map page and the script texts the map picker runs in it.
namespace MapDocument {

// The host of the map API script named in the page. The program answers
// requests to it itself, from its own resources; it never reaches a network.
inline constexpr auto DefaultApiHost = "maps.nembra.localhost";

// The 77 lines of the page with the start centre in line 46.
QStringList lines(const QString &Lat, const QString &Long, const QString &apiHost = QLatin1String(DefaultApiHost));
// The lines joined by CR LF, without a line end after the last one.
QString compose(const QString &Lat, const QString &Long, const QString &apiHost = QLatin1String(DefaultApiHost));
// What the browser is given: every line of the text followed by CR LF, in
// Windows-1252.
QByteArray bytesOf(const QString &HTMLCode);

QString clearMarkersScript();
QString setMarkerScript(const QString &sLat, const QString &sLong);
QString setMapCenterScript(const QString &sLat, const QString &sLong);
QString getMapCenterScript();
QString resizeScript(int height);

// The program's own helpers in the page (nembra.*), each called only where
// the page has them.
// The TK25 grid shown or hidden.
QString gridScript(bool shown);
// The uncertainty circle around the marker, and the marker's circle shown.
QString circleScript(const QString &lat, const QString &lng, int radiusMetres);
QString showCircleScript();
// The outline of a grid cell, its four corners.
QString outlineScript(const std::array<MapGrid::LatLng, 4> &cell);
// Centres the map on a point at a zoom.
QString centerScript(double lat, double lng, int zoom);
// The map moved to show a box.
QString fitBoxScript(double south, double west, double north, double east);
// The grid of the view: sheets, the cells of the finest level, numbered or not.
QString drawGridScript(const QList<MapGrid::GridCell> &sheets, const QList<MapGrid::GridCell> &cells, bool labels);

} // namespace MapDocument
