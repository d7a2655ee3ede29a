// The map picker's module: the program loads it as a Qt plugin when the map
// is first wanted and makes its picker through the plugin's interface. The
// program's core and shims are the program's own, found in the program when
// the module is loaded; the module brings the picker, the script bridge and
// the browser engine.
#include <QObject>

#include "Automation.h"
#include "KartenPunkte.h"
#include "MapPickerModule.h"
#include "MapService.h"
#include "Wrappers.h"

namespace {

class Picker : public MapPickerModule {
public:
    Picker(const QString &settingsDir, QWidget *parent)
        : form_(new TForm2(settingsDir, parent))
    {
    }
    ~Picker() override { delete form_; }
    std::optional<MapPickResult> pickCoordinate(const MapPickRequest &request) override
    {
        return form_->pickCoordinate(request);
    }
    void warmUp() override { form_->warmUp(); }
    QWidget *window() override { return form_; }
    void setConnectivityProbe(const QString &pingHost, const QString &tileHost, quint16 tilePort) override
    {
        form_->mapAccess().setPingHost(pingHost);
        form_->mapAccess().setTileProbe(tileHost, tilePort);
    }

private:
    TForm2 *form_;
};

} // namespace

class KartenPlugin : public QObject, public MapPickerPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NembraMapPickerPlugin_iid)
    Q_INTERFACES(MapPickerPlugin)
public:
    MapPickerModule *makePicker(const QString &settingsDir, QWidget *parent) override
    {
        // The map page's scheme and the classes page script may reach, once,
        // before the first browser is made.
        static const bool registered = [] {
            MapService::registerSchemes();
            registerWrappers(ClassMap());
            return true;
        }();
        Q_UNUSED(registered);
        return new Picker(settingsDir, parent);
    }
};

#include "PickerModule.moc"
