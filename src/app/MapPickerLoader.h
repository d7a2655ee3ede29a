#pragma once

#include <memory>

#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include "MapPickerModule.h"

class QWidget;

// Loads the map picker's module at the first call and makes its picker: from
// the first of folders that holds a module of this program's version.
class MapPickerLoader {
public:
    MapPickerLoader(QStringList folders, QString settingsDir, QWidget *parent);
    ~MapPickerLoader();

    // The picker; nullptr when the module cannot be loaded (failure() says
    // why, in German; later calls do not try again).
    MapPickerModule *picker();
    QString failure() const { return failure_; }

    // Where the installed program keeps its module.
    static QString installedFolder();

private:
    QStringList folders_;
    QString settingsDir_;
    QWidget *parent_;
    bool tried_ = false;
    QString failure_;
    QPluginLoader loader_;
    std::unique_ptr<MapPickerModule> picker_;
};
