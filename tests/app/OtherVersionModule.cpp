// A map module of another version of the program: a Qt plugin whose IID names
// another version of the picker's interface. The program must never run it.
#include <QObject>
#include <QtPlugin>

class OtherVersionPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "de.nembra.Nembra.MapPickerPlugin/1")
};

#include "OtherVersionModule.moc"
