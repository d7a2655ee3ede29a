#pragma once

#include <optional>

#include <QtPlugin>

#include "MapPick.h"

class QString;
class QWidget;

// The map picker as the program sees it. It lives in a module of its own that
// is loaded when the map is first wanted, so that the program's start does
// not load the browser engine and the forty libraries it brings.
class MapPickerModule {
public:
    virtual ~MapPickerModule() = default;
    // Shows the picker modally; what the user took over with "Zurück".
    virtual std::optional<MapPickResult> pickCoordinate(const MapPickRequest &request) = 0;
    // Starts the browser engine while the program is idle.
    virtual void warmUp() = 0;
    // The picker's window, made hidden.
    virtual QWidget *window() = 0;
    // Where the check before the map opens sends its ICMP echo, and the tile
    // host whose TCP port decides when no echo comes back.
    virtual void setConnectivityProbe(const QString &pingHost, const QString &tileHost, quint16 tilePort) = 0;
};

// The module's root object: a Qt plugin that makes the picker. Its IID
// carries the version of this interface and of what crosses it (the request
// and the result); a module built for another version has another IID and is
// never loaded. Change the version with every change of either.
class MapPickerPlugin {
public:
    virtual ~MapPickerPlugin() = default;
    // The picker, owned by the caller; settingsDir holds the map's settings.
    virtual MapPickerModule *makePicker(const QString &settingsDir, QWidget *parent) = 0;
};

#define NembraMapPickerPlugin_iid "de.nembra.Nembra.MapPickerPlugin/2"
Q_DECLARE_INTERFACE(MapPickerPlugin, NembraMapPickerPlugin_iid)

// The module's file, in the program's folder or where the package puts it.
inline constexpr char MapPickerModuleFile[] = "libnembra-karte.so";
