/*
 * Reads and writes the keys of section Map in the settings file, opening a fresh profile for each
 * call. The start location, grid switch, map type, WMS layers and offline map each have a reader
 * that falls back to a default and, except for the layers, a writer that reports failure through
 * Outcome.
 */
#include "MapSettings.h"

#include "PickedCoordinate.h"
#include "ProfileFile.h"

namespace AppSettings {

MapLocation readStartLocation(const QString &settingsDir)
{
    // The values go into the map document as they stand: anything but a
    // plain number in range (a hand edit, a damaged file) gives the default.
    const ProfileFile profile(settingsPath(settingsDir));
    const auto point = plainPoint(profile.readString("Map", "StartingLocationLat", DefaultStartLat),
                                  profile.readString("Map", "StartingLocationLong", DefaultStartLong));
    // The two values pass or fail together: one bad value replaces both with the defaults.
    if (!point)
        return {QLatin1String(DefaultStartLat), QLatin1String(DefaultStartLong)};
    return {point->lat, point->lng};
}

Outcome<> writeStartLocation(const QString &settingsDir, const MapLocation &location)
{
    // Checked before the file is opened, so an invalid point leaves the stored one unchanged.
    const auto point = plainPoint(location.lat, location.lng);
    if (!point)
        return Outcome<>::failure(QStringLiteral("Ungültiger Eintrag"));
    const ProfileFile profile(settingsPath(settingsDir));
    return profile.writeStrings("Map", {{"StartingLocationLat", point->lat}, {"StartingLocationLong", point->lng}});
}

bool mapGridShown(const QString &settingsDir)
{
    // Only "1" after trimming turns the grid on; "true", "yes" or a missing key read as off.
    return ProfileFile(settingsPath(settingsDir)).readString("Map", "TK25Raster", QString()).trimmed()
        == QLatin1String("1");
}

Outcome<> writeMapGridShown(const QString &settingsDir, bool shown)
{
    return ProfileFile(settingsPath(settingsDir))
        .writeStrings("Map", {{"TK25Raster", shown ? QStringLiteral("1") : QStringLiteral("0")}});
}

QString mapType(const QString &settingsDir)
{
    return ProfileFile(settingsPath(settingsDir)).readString("Map", "MapType", QString()).trimmed();
}

Outcome<> writeMapType(const QString &settingsDir, const QString &type)
{
    return ProfileFile(settingsPath(settingsDir)).writeStrings("Map", {{"MapType", type}});
}

QList<MapLayers::WmsLayer> wmsLayers(const QString &settingsDir, QStringList *problems)
{
    const ProfileFile profile(settingsPath(settingsDir));
    // The lookup is used only while wmsLayersOf runs, so capturing the local profile by reference
    // is enough.
    return MapLayers::wmsLayersOf([&profile](const QString &key) { return profile.readString("Map", key, QString()); },
                                  problems);
}

QString offlineMap(const QString &settingsDir)
{
    return ProfileFile(settingsPath(settingsDir)).readString("Map", "OfflineMap", QString());
}

Outcome<> writeOfflineMap(const QString &settingsDir, const QString &path)
{
    // A path with any control character, such as a line break, is refused before the file is
    // opened; an empty path passes and stores no offline map.
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return Outcome<>::failure(QStringLiteral("Ungültiger Eintrag"));
    return ProfileFile(settingsPath(settingsDir)).writeStrings("Map", {{"OfflineMap", path}});
}

} // namespace AppSettings
