#include "NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "NembraError.h"

namespace {

struct Loaded {
    const NetworkModule *module = nullptr;
    QString failure;
};

Loaded load()
{
    // Beside the program (the build tree, a portable copy), else where the
    // package installs it.
    const QStringList folders{QCoreApplication::applicationDirPath(), QStringLiteral(NEMBRA_MODULE_DIR)};
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(NetworkModuleFile));
        if (!QFileInfo(path).isFile())
            continue;
        // Kept loaded to the end of the program, as a linked library would
        // be: the library object outlives every call, and never unloads it.
        static QLibrary library;
        library.setFileName(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        using Entry = const NetworkModule *(*)();
        const auto entry = reinterpret_cast<Entry>(library.resolve(NetworkModuleEntry));
        const NetworkModule *module = entry ? entry() : nullptr;
        if (!module || module->version != NetworkModule::Version)
            return {nullptr,
                    QStringLiteral("Das Netzwerkmodul \"%1\" kann nicht geladen werden: %2")
                        .arg(QDir::toNativeSeparators(path),
                             module ? QStringLiteral("Es gehört zu einer anderen Version des Programms.")
                                    : library.errorString())};
        return {module, QString()};
    }
    return {nullptr,
            QStringLiteral("Das Netzwerkmodul \"%1\" ist nicht installiert (gesucht in %2).")
                .arg(QString::fromLatin1(NetworkModuleFile), folders.join(QStringLiteral(", ")))};
}

} // namespace

const NetworkModule &networkModule()
{
    static const Loaded loaded = load();
    if (!loaded.module)
        throw NembraError(loaded.failure);
    return *loaded.module;
}
