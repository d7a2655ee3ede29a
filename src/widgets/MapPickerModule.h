#pragma once

#include <optional>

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
};

// The module's one entry point, found by this name, and the module's file.
using MakeMapPicker = MapPickerModule *(*)(const QString &settingsDir, QWidget *parent);
inline constexpr char MakeMapPickerSymbol[] = "nembraMakeMapPicker";
inline constexpr char MapPickerModuleFile[] = "libnembra-karte.so";
