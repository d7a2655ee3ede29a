#pragma once

#include <QString>

#include "AppSettings.h"
#include "MapLayers.h"
#include "Outcome.h"

// The map's settings in Nembra.ini (section Map).

namespace AppSettings {

inline constexpr auto DefaultStartLat = "49.451870";
inline constexpr auto DefaultStartLong = "6.6607189";

struct MapLocation {
    QString lat;
    QString lng;
};

MapLocation readStartLocation(const QString &settingsDir);
Outcome<> writeStartLocation(const QString &settingsDir, const MapLocation &location);

// Whether the map picker draws the TK25 grid (key TK25Raster of section Map,
// "1" or "0"); off when not set.
bool mapGridShown(const QString &settingsDir);
Outcome<> writeMapGridShown(const QString &settingsDir, bool shown);

// The map type shown last (key MapType of section Map): "Satellit", "Karte",
// "TopPlus", "Offline" or a WMS layer's caption; empty when none is stored.
QString mapType(const QString &settingsDir);
Outcome<> writeMapType(const QString &settingsDir, const QString &type);
// The WMS layers the user named in section Map; problems names those left out.
QList<MapLayers::WmsLayer> wmsLayers(const QString &settingsDir, QStringList *problems = nullptr);
// The offline map's file (key OfflineMap of section Map); empty for none.
QString offlineMap(const QString &settingsDir);
Outcome<> writeOfflineMap(const QString &settingsDir, const QString &path);

} // namespace AppSettings
