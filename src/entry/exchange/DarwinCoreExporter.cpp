#include "DarwinCoreExporter.h"

#include <QApplication>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include "AppSettings.h"
#include "AtomicFile.h"
#include "DarwinCoreDialog.h"
#include "ExchangeSettings.h"
#include "Messages.h"
#include "NembraError.h"

namespace {

// The user's full name as the system keeps it, else the login name.
QString desktopUserName()
{
    if (const passwd *pw = ::getpwuid(::getuid())) {
        const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(u',', 0, 0).trimmed();
        return full.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : full;
    }
    return qEnvironmentVariable("USER");
}

// The wait cursor while the archive is made.
struct Busy {
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

} // namespace

DarwinCoreExporter::DarwinCoreExporter(QString settingsDir, QString dataDir, QWidget *dialogParent)
    : settingsDir_(std::move(settingsDir))
    , dataDir_(std::move(dataDir))
    , dialogParent_(dialogParent)
{
}

std::optional<DarwinCore::DatasetSettings> DarwinCoreExporter::askDataset(bool onlyWhenIncomplete)
{
    const auto stored = AppSettings::readDarwinCore(settingsDir_);
    if (!stored) {
        messages().show(Messages::Kind::Warning, stored.reason());
        return std::nullopt;
    }
    if (onlyWhenIncomplete && *stored && (*stored)->complete)
        return (*stored)->settings;
    TDarwinCoreDialog dialog(
        DarwinCore::proposedSettings(desktopUserName(), *stored ? std::optional((*stored)->settings) : std::nullopt),
        dialogParent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const DarwinCore::DatasetSettings chosen = dialog.settings();
    if (const Outcome<> written = AppSettings::writeDarwinCore(settingsDir_, chosen); !written) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Angaben zum Datensatz können nicht in %1 gespeichert werden. %2")
                            .arg(AppSettings::settingsPath(settingsDir_), written.reason()));
        return std::nullopt;
    }
    return chosen;
}

std::optional<DarwinCore::DatasetSettings> DarwinCoreExporter::editDataset()
{
    return askDataset(false);
}

std::optional<DarwinCore::DatasetSettings> DarwinCoreExporter::settingsForExport()
{
    return askDataset(true);
}

void DarwinCoreExporter::exportFiles(const QList<RecordFolder::Entry> &entries)
{
    const DarwinCore::Selection selection = DarwinCore::selectRecords(entries);
    if (selection.records.isEmpty()) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Keine der gewählten Dateien ist eine einzelne Aufnahme; nicht exportiert: ")
                            + selection.leftOut.join(QStringLiteral("; ")));
        return;
    }
    const auto settings = settingsForExport();
    if (!settings)
        return;
    DarwinCore::Archive archive;
    {
        Busy busy;
        archive = DarwinCore::buildArchive(selection.records, settings->installation,
                                           DarwinCore::datasetOf(*settings, QDate::currentDate()));
    }
    const QStringList leftOut = selection.leftOut + archive.leftOut;
    if (archive.events == 0) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Keine Aufnahme exportiert; nicht exportiert: ")
                            + leftOut.join(QStringLiteral("; ")));
        return;
    }
    Messages::SaveDialog dialog;
    dialog.title = QStringLiteral("Darwin-Core-Archiv speichern");
    dialog.directory = QFileInfo(dataDir_).isDir() ? dataDir_ : QString();
    dialog.filterName = QStringLiteral("Darwin-Core-Archiv");
    dialog.filterPattern = QStringLiteral("*.zip");
    dialog.defaultSuffix = QStringLiteral("zip");
    dialog.fileName = selection.fileName;
    // A zip under another name would pass for what it is not (a record file
    // of the data folder, say): refused before anything is asked.
    dialog.requiredSuffix = QStringLiteral("zip");
    dialog.refusal = QStringLiteral("Ein Darwin-Core-Archiv wird als .zip-Datei gespeichert, nicht als \"%1\". Es "
                                    "wurde nichts gespeichert.");
    dialog.cautiousReplace = true;
    const QString path = chooseSavePath(dialog);
    if (path.isEmpty())
        return;
    QByteArray zip;
    {
        Busy busy;
        zip = DarwinCore::archiveZip(archive);
    }
    if (const Outcome<> written = writeFileAtomically(path, zip, Links::Refuse); !written)
        throw NembraError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, written.reason()));
    messages().show(Messages::Kind::Information,
                    DarwinCore::closingMessage(archive.events, archive.occurrences, leftOut, path));
}
