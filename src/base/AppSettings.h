#pragma once

#include <optional>

#include <QString>

#include "Outcome.h"

// The settings of Nembra.ini: every key is read and written in the settings
// of its area (here the general ones; the map's in MapSettings.h, the
// exchanges' in ExchangeSettings.h) and nowhere else. Every call reads the
// file afresh, so edits made while the program runs count at the next use.

namespace AppSettings {

inline constexpr auto FileName = "Nembra.ini";

// settingsDir is the folder of Nembra.ini and ends with a path separator.
QString settingsPath(const QString &settingsDir);

// True unless key USR of section Settings holds exactly "FALSE": only then is
// the uncertainty radius optional.
bool uncertaintyRadiusRequired(const QString &settingsDir);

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

// The GeoNames account of key GeoNamesUser in section Map; empty when none
// is set, and the public elevation service answers instead.
QString geoNamesUser(const QString &settingsDir);

} // namespace AppSettings
