#pragma once

#include <optional>

#include <QString>

#include "DarwinCoreExport.h"
#include "IndiciaSample.h"
#include "MapLayers.h"
#include "Outcome.h"

// The settings of Nembra.ini: every key is read and written here alone. Every
// call reads the file afresh, so edits made while the program runs count at
// the next use.

namespace AppSettings {

inline constexpr auto FileName = "Nembra.ini";
inline constexpr auto DefaultStartLat = "49.451870";
inline constexpr auto DefaultStartLong = "6.6607189";

// settingsDir is the folder of Nembra.ini and ends with a path separator.
QString settingsPath(const QString &settingsDir);

// True unless key USR of section Settings holds exactly "FALSE": only then is
// the uncertainty radius optional.
bool uncertaintyRadiusRequired(const QString &settingsDir);

struct MapLocation {
    QString lat;
    QString lng;
};

MapLocation readStartLocation(const QString &settingsDir);
Outcome<> writeStartLocation(const QString &settingsDir, const MapLocation &location);

// The size and place of the main window the user gave it (section Fenster,
// keys Links, Oben, Breite, Hoehe); nothing when they are not all whole
// numbers, the size at least 100 × 100.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<WindowGeometry> readWindowGeometry(const QString &settingsDir);
Outcome<> writeWindowGeometry(const QString &settingsDir, const WindowGeometry &geometry);

// The folder of the position file chosen last (key PositionFolder of section
// Settings); empty when none is stored.
QString positionFolder(const QString &settingsDir);
Outcome<> writePositionFolder(const QString &settingsDir, const QString &folder);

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

// The GeoNames account of key GeoNamesUser in section Map; empty when none
// is set, and the public elevation service answers instead.
QString geoNamesUser(const QString &settingsDir);

// The Darwin Core dataset of section DarwinCore (keys Namespace, Title,
// Licence, RightsHolder, ContactEmail). Nothing when no namespace is stored
// yet: the export was never set up. A failure when the stored namespace is
// no UUID (a hand edit): a new one would change every identifier exported
// so far. complete is false when a field is missing or the licence unknown,
// so the dialog asks again.
struct DarwinCoreStored {
    DarwinCore::DatasetSettings settings;
    bool complete = false;
};
Outcome<std::optional<DarwinCoreStored>> readDarwinCore(const QString &settingsDir);
// The namespace alone, made and stored now when there is none (the sending
// to a portal needs it before any export; the dataset is still asked at the
// first export).
Outcome<QUuid> installationNamespace(const QString &settingsDir);
// Refuses to replace a namespace stored meanwhile by another one.
Outcome<> writeDarwinCore(const QString &settingsDir, const DarwinCore::DatasetSettings &settings);

// The recording portal of section Portal (keys Url, WebsiteId, UserId,
// SurveyId, TaxonListId, AltitudeAttribute, CountAttribute, StatusAttribute,
// Methods); nothing when no Url is set. The password is never among them.
std::optional<Indicia::PortalSettings> readPortal(const QString &settingsDir);
Outcome<> writePortal(const QString &settingsDir, const Indicia::PortalSettings &portal);
// Whether the desktop's secret store holds the portal's password: it is
// asked for it only then, so a first run asks the user before the store is
// touched. Never the password itself.
bool passwordStored(const QString &settingsDir);
Outcome<> setPasswordStored(const QString &settingsDir, bool stored);
// The journal of what was sent, beside the settings.
QString sendJournalPath(const QString &settingsDir);
// The user's choices for names the portal does not know, beside the settings.
QString portalTaxaPath(const QString &settingsDir);
// What the portal's verifiers decided, as last read, beside the settings.
QString reviewsPath(const QString &settingsDir);

} // namespace AppSettings
