#include "MapPickerLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

MapPickerLoader::MapPickerLoader(QStringList folders, QString settingsDir, QWidget *parent)
    : folders_(std::move(folders))
    , settingsDir_(std::move(settingsDir))
    , parent_(parent)
{
}

// The module stays loaded to the end: its code may still be on a queue.
MapPickerLoader::~MapPickerLoader() = default;

QString MapPickerLoader::installedFolder()
{
    return QStringLiteral(NEMBRA_MODULE_DIR);
}

MapPickerModule *MapPickerLoader::picker()
{
    if (tried_)
        return picker_.get();
    tried_ = true;
    for (const QString &folder : std::as_const(folders_)) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(MapPickerModuleFile));
        if (!QFileInfo(path).isFile())
            continue;
        loader_.setFileName(path);
        // Every symbol at once: a module that needs what this program lacks
        // fails here, not in the middle of a call.
        loader_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // The plugin's data is read without running its code: a module of
        // another version is passed over, as if it were not there.
        const QJsonObject meta = loader_.metaData();
        if (meta.isEmpty()) {
            failure_ = QStringLiteral("Das Kartenmodul \"%1\" kann nicht geladen werden: %2")
                           .arg(QDir::toNativeSeparators(path), loader_.errorString());
            return nullptr;
        }
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(NembraMapPickerPlugin_iid))
            continue;
        QObject *root = loader_.instance();
        if (!root) {
            failure_ = QStringLiteral("Das Kartenmodul \"%1\" kann nicht geladen werden: %2")
                           .arg(QDir::toNativeSeparators(path), loader_.errorString());
            return nullptr;
        }
        auto *plugin = qobject_cast<MapPickerPlugin *>(root);
        if (!plugin) {
            failure_ = QStringLiteral("Das Kartenmodul \"%1\" ist kein Kartenmodul dieses Programms.")
                           .arg(QDir::toNativeSeparators(path));
            return nullptr;
        }
        picker_.reset(plugin->makePicker(settingsDir_, parent_));
        return picker_.get();
    }
    failure_ = QStringLiteral("Das Kartenmodul \"%1\" ist nicht installiert (gesucht in %2).")
                   .arg(QString::fromLatin1(MapPickerModuleFile), folders_.join(QStringLiteral(", ")));
    return nullptr;
}
