#include "MapPickerLoader.h"

#include <QDir>
#include <QFileInfo>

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
    QString path;
    for (const QString &folder : std::as_const(folders_)) {
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(MapPickerModuleFile));
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        failure_ = QStringLiteral("Das Kartenmodul \"%1\" ist nicht installiert (gesucht in %2).")
                       .arg(QString::fromLatin1(MapPickerModuleFile), folders_.join(QStringLiteral(", ")));
        return nullptr;
    }
    library_.setFileName(path);
    // Every symbol now: a module of another build fails here, not later.
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library_.load()) {
        failure_ = QStringLiteral("Das Kartenmodul \"%1\" kann nicht geladen werden: %2")
                       .arg(QDir::toNativeSeparators(path), library_.errorString());
        return nullptr;
    }
    const auto make = reinterpret_cast<MakeMapPicker>(library_.resolve(MakeMapPickerSymbol));
    if (!make) {
        failure_ = QStringLiteral("Das Kartenmodul \"%1\" ist kein Kartenmodul dieses Programms.")
                       .arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    picker_.reset(make(settingsDir_, parent_));
    return picker_.get();
}
