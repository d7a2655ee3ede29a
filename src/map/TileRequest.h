#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Whether a request of the map page fetches one tile of a tile layer: a GET
// to the server of tileTemplate ("https://host/…/{z}/{x}/{y}.png") whose path
// is the template's with whole numbers for z (0 … maxZoom) and for x and y
// (0 … 2^z − 1), with no query, user name or fragment of its own. Anything
// else to that server could carry data out of the page.
bool isTileRequest(const QByteArray &method, const QUrl &url, const QString &tileTemplate, int maxZoom);

// Whether a request fetches one tile of a WMS layer as the map asks for it:
// a GET to the server and path of getMapBase, its query the base's own items
// and exactly the GetMap keys, each once, in any letter case — SERVICE=WMS,
// REQUEST=GetMap, VERSION 1.1.1 (with SRS) or 1.3.0 (with CRS) EPSG:3857,
// LAYERS as configured, STYLES empty, FORMAT image/png or image/jpeg,
// TRANSPARENT true or false, WIDTH and HEIGHT 256 — and a BBOX that is one
// tile of the web map's grid up to maxZoom. Anything else could carry data
// out of the page.
bool isWmsTileRequest(const QByteArray &method, const QUrl &url, const QString &getMapBase, const QString &layers,
                      int maxZoom);
