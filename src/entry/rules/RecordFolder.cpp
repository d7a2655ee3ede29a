#include "RecordFolder.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "AtomicFile.h"
#include "CsvExport.h"

namespace RecordFolder {

namespace {

QString folderWithSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

Entry readEntry(const QString &path)
{
    Entry entry;
    const QFileInfo info(path);
    entry.path = info.absoluteFilePath();
    entry.fileName = info.fileName();
    entry.modified = info.lastModified();
    entry.size = info.size();
    const FileBytes file = readRegularFile(path, MaxRecordBytes);
    if (!file || !*file) {
        entry.note = file ? QStringLiteral("Die Datei existiert nicht mehr.") : file.reason();
        return entry;
    }
    const RecordFile::Read read = RecordFile::parse(**file);
    entry.kind = read.outcome;
    entry.records = int(read.records.size());
    if (read.outcome == RecordFile::Read::Outcome::Foreign) {
        entry.note = read.reason;
        return entry;
    }
    for (const RecordFile::SavedRecord &record : read.records)
        entry.taxa += int(record.taxa.size());
    entry.record = read.records.constFirst();
    entry.dateKey = RecordFile::dateKey(entry.record.date);
    // A combined file of records that share their event reads like one
    // record; its name tells it apart.
    if (entry.fileName.startsWith(QLatin1String(CombinedPrefix)))
        entry.kind = RecordFile::Read::Outcome::Combined;
    if (entry.kind == RecordFile::Read::Outcome::Combined)
        entry.note = QStringLiteral("Zusammenfassung von %1 Aufnahmen").arg(entry.records);
    return entry;
}

QList<Entry> Catalog::scan(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files | QDir::System,
                                                           QDir::Name);
    QList<Entry> entries;
    entries.reserve(files.size());
    QHash<QString, Entry> kept;
    for (const QFileInfo &info : files) {
        const QString path = info.absoluteFilePath();
        auto cached = cache_.constFind(path);
        if (cached != cache_.constEnd() && cached->modified == info.lastModified() && cached->size == info.size())
            entries.append(*cached);
        else
            entries.append(readEntry(path));
        kept.insert(path, entries.constLast());
    }
    // Files gone from the folder leave the cache.
    cache_ = std::move(kept);
    return entries;
}

std::optional<Entry> Catalog::sameEvent(const QString &folder, const ObservationRecord &record, const QString &except)
{
    const QString skip = except.isEmpty() ? QString() : QFileInfo(except).absoluteFilePath();
    const QString date = CsvExport::asWritten(record.date);
    const QString locality = CsvExport::asWritten(record.locality);
    const QString spatialReference = CsvExport::asWritten(record.spatialReference);
    for (const Entry &entry : scan(folder)) {
        if (!entry.isRecord() || entry.path == skip)
            continue;
        const RecordFile::SavedRecord &other = entry.record;
        if (other.date == date && other.locality == locality && other.spatialReference == spatialReference)
            return entry;
    }
    return std::nullopt;
}

QString combinedFileName(const QList<Entry> &records)
{
    QList<const Entry *> dated;
    for (const Entry &entry : records)
        dated.append(&entry);
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Entry *a, const Entry *b) { return a->dateKey < b->dateKey; });
    auto part = [](const Entry *entry) {
        QString date = entry->record.date;
        for (QChar c : QStringLiteral(" ./\\:*?\"<>|"))
            date.replace(c, u'_');
        return date;
    };
    QString name = QLatin1String(CombinedPrefix);
    if (dated.isEmpty())
        return name.chopped(1);
    name += part(dated.constFirst());
    if (dated.size() > 1 && part(dated.constLast()) != part(dated.constFirst()))
        name += QStringLiteral("_bis_") + part(dated.constLast());
    return name;
}

Outcome<> moveToTrash(const QString &folder, const QString &path)
{
    const QString trash = folderWithSeparator(folder) + QLatin1String(TrashFolder);
    if (!QDir().mkpath(trash))
        return Outcome<>::failure(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(trash));
    const QFileInfo info(path);
    const Outcome<QString> kept = keepUnderFreeName(info.absoluteFilePath(), trash + u'/', info.completeBaseName(),
                                                    QStringLiteral(".csv"));
    return kept ? Outcome<>::success() : Outcome<>::failure(kept.reason());
}

} // namespace RecordFolder
