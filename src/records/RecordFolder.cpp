/*
 * Lists the data folder's "*.csv" files through opendir and fstatat and reads each one into an
 * Entry by way of RecordFile::parse. Catalog keeps those entries in a cache keyed by absolute
 * path, so a later scan rereads only files whose nanosecond time stamp or size has changed, and it
 * spreads that reading over threads. The remaining functions work from the entries: sameEvent
 * searches a fresh scan, singlesOf rereads the chosen files before combining, datedFileName builds
 * names from the entries' date keys, and moveToTrash moves a file into the folder's own trash
 * folder.
 */
#include "RecordFolder.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "AtomicFile.h"
#include "CsvExport.h"

namespace RecordFolder {

namespace {

QString folderWithSeparator(const QString &folder)
{
    // One trailing '/' lets callers append a file name directly.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A file as the folder lists it: its name with every byte kept (a name that
// is no UTF-8 included), its time stamp and size as stat gives them.
struct Listed {
    QString path;
    qint64 modified = 0;
    qint64 size = 0;
};

void stamp(const struct stat &st, qint64 &modified, qint64 &size)
{
    // Seconds and nanoseconds fold into one number, so a change within the same second still
    // alters the stamp: tv_sec 2 and tv_nsec 5 give 2000000005.
    modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = st.st_size;
}

void stamp(const QString &path, qint64 &modified, qint64 &size)
{
    struct stat st { };
    // When stat fails, modified and size keep what the caller passed in, which is 0 for a fresh
    // Entry.
    if (::stat(nativeName(path).constData(), &st) == 0)
        stamp(st, modified, size);
    // else a dangling link or a file gone meanwhile: read and reported as such
}

// Every entry of folder named "*.csv" (in any case) that is not a folder, by name.
QList<Listed> listCsvFiles(const QString &folder)
{
    QList<Listed> files;
    // The absolute folder path with its '/' is the prefix of every listed path, and that path is
    // also the cache key used by Catalog::scan.
    const QString base = folderWithSeparator(QFileInfo(folder).absoluteFilePath());
    DIR *dir = ::opendir(nativeName(base).constData());
    if (!dir)
        return files;
    while (const dirent *e = ::readdir(dir)) {
        // The name is taken from its raw bytes, so a name that is not UTF-8 still reaches
        // readEntry as the same file.
        const QString name = fromNativeName(QByteArray(e->d_name));
        // The name has to be longer than ".csv" itself, and hidden names starting with '.' are
        // skipped.
        if (name.size() <= 4 || !name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) || name.startsWith(u'.'))
            continue;
        Listed file;
        file.path = base + name;
        struct stat st { };
        // Flag 0 follows links, so a link to a folder is skipped like a folder. An entry that stat
        // cannot reach is still listed with zero stamps and later reported by readEntry.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            stamp(st, file.modified, file.size);
        }
        files.append(file);
    }
    ::closedir(dir);
    // All paths share one prefix, so sorting by path sorts by file name, compared by UTF-16 code
    // units.
    std::sort(files.begin(), files.end(), [](const Listed &a, const Listed &b) { return a.path < b.path; });
    return files;
}

} // namespace

QString exchangeProblem(const Entry &entry)
{
    if (!entry.isRecord())
        return QString();
    QSet<QString> seen;
    // Names are compared case-folded, so "Poa annua" and "poa annua" count as the same taxon named
    // twice.
    for (const TaxonRow &taxon : entry.record.taxa) {
        const QString key = taxon.name.toCaseFolded();
        if (seen.contains(key))
            return QStringLiteral("nennt die Sippe \"%1\" zweimal").arg(taxon.name);
        seen.insert(key);
    }
    return QString();
}

QString leftOutName(const Entry &entry)
{
    // A combined file names its record count, a record names its exchange problem, and a foreign
    // file names the note readEntry gave it.
    const QString why = entry.kind == RecordFile::Read::Outcome::Combined
        ? QStringLiteral("fasst %1 Aufnahmen zusammen").arg(entry.records)
        : entry.isRecord() ? exchangeProblem(entry)
                           : entry.note;
    return QStringLiteral("%1 (%2)").arg(entry.fileName, why);
}

Entry readEntry(const QString &path)
{
    Entry entry;
    // A relative path is made absolute so that the entry's path matches the keys built by
    // listCsvFiles.
    entry.path = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
    entry.fileName = readableName(entry.path.sliced(entry.path.lastIndexOf(u'/') + 1));
    // The stamp is taken before reading. A change made while the file is read leaves a newer stamp
    // on disk, and the next scan then reads the file again.
    stamp(entry.path, entry.modified, entry.size);
    const FileBytes file = readRegularFile(path, MaxRecordBytes);
    if (!file || !*file) {
        // A successful read that holds no bytes object means the file is gone; a failed read
        // brings its own reason.
        entry.note = file ? QStringLiteral("Die Datei existiert nicht mehr.") : file.reason();
        return entry;
    }
    const RecordFile::Read read = RecordFile::parse(**file);
    // The hash covers exactly the bytes that were parsed.
    entry.sha256 = QCryptographicHash::hash(**file, QCryptographicHash::Sha256).toHex();
    entry.kind = read.outcome;
    entry.records = int(read.records.size());
    if (read.outcome == RecordFile::Read::Outcome::Foreign) {
        entry.note = read.reason;
        return entry;
    }
    for (const RecordFile::SavedRecord &record : read.records)
        entry.taxa += int(record.taxa.size());
    // Record and Combined outcomes come with records, and the first one stands for the file in the
    // list and in its date key.
    entry.record = read.records.constFirst();
    entry.dateKey = RecordFile::dateKey(entry.record.date);
    // A combined file of records that share their event reads like one
    // record; its name tells it apart.
    if (entry.fileName.startsWith(QLatin1String(CombinedPrefix)))
        entry.kind = RecordFile::Read::Outcome::Combined;
    // Set after the name check, so a file named with the prefix gets this note even when its
    // content parsed as one record.
    if (entry.kind == RecordFile::Read::Outcome::Combined)
        entry.note = QStringLiteral("Zusammenfassung von %1 Aufnahmen").arg(entry.records);
    return entry;
}

QList<Entry> Catalog::scan(const QString &folder)
{
    const QList<Listed> files = listCsvFiles(folder);
    QList<Entry> entries(files.size());
    QList<qsizetype> unread;
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto cached = cache_.constFind(files[i].path);
        // A cached entry is reused only when both the nanosecond stamp and the size are unchanged;
        // any other file is read again.
        if (cached != cache_.constEnd() && cached->modified == files[i].modified && cached->size == files[i].size)
            entries[i] = *cached;
        else
            unread.append(i);
    }
    // A decade of records is read on every core: each file on its own.
    const qsizetype workers = qBound<qsizetype>(1, qsizetype(std::thread::hardware_concurrency()),
                                                qMin<qsizetype>(8, unread.size() / 64));
    std::vector<std::thread> threads;
    for (qsizetype w = 1; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (qsizetype k = w; k < unread.size(); k += workers)
                entries[unread[k]] = readEntry(files[unread[k]].path);
        });
    for (qsizetype k = 0; k < unread.size(); k += workers)
        entries[unread[k]] = readEntry(files[unread[k]].path);
    for (std::thread &thread : threads)
        thread.join();
    QHash<QString, Entry> kept;
    kept.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        kept.insert(entry.path, entry);
    // Files gone from the folder leave the cache.
    cache_ = std::move(kept);
    return entries;
}

std::optional<Entry> Catalog::sameEvent(const QString &folder, const ObservationRecord &record, const QString &except)
{
    const QString skip = except.isEmpty() ? QString() : QFileInfo(except).absoluteFilePath();
    // The saved fields hold the text as the export writes it, so the form's values are converted
    // the same way before comparing.
    const QString date = CsvExport::asWritten(record.date);
    const QString locality = CsvExport::asWritten(record.locality);
    const QString spatialReference = CsvExport::asWritten(record.spatialReference);
    // The scan also refreshes the cache. Combined and foreign files never match, and the file
    // named by except is excluded through its absolute path.
    for (const Entry &entry : scan(folder)) {
        if (!entry.isRecord() || entry.path == skip)
            continue;
        const RecordFile::SavedRecord &other = entry.record;
        if (other.date == date && other.locality == locality && other.spatialReference == spatialReference)
            return entry;
    }
    return std::nullopt;
}

Singles singlesOf(const QList<Entry> &chosen)
{
    Singles singles;
    for (const Entry &entry : chosen) {
        // The file is read anew rather than trusted from the entry, so a file changed since
        // listing is judged by its current bytes.
        const FileBytes file = readRegularFile(entry.path, MaxRecordBytes);
        // A failed or empty read is turned into a Foreign result carrying the reason, so it is
        // left out like any other file.
        const RecordFile::Read read = file && *file
            ? RecordFile::parse(**file)
            : RecordFile::Read{RecordFile::Read::Outcome::Foreign,
                               file ? QStringLiteral("Die Datei existiert nicht mehr.") : file.reason(),
                               {}};
        // Only the parsed outcome counts here; the CombinedPrefix check that readEntry applies is
        // not repeated.
        if (read.outcome != RecordFile::Read::Outcome::Record) {
            const QString why = read.outcome == RecordFile::Read::Outcome::Combined
                ? QStringLiteral("fasst %1 Aufnahmen zusammen").arg(read.records.size())
                : read.reason;
            singles.leftOut.append(QStringLiteral("%1 (%2)").arg(entry.fileName, why));
            continue;
        }
        // files and entries grow together, so index i of one belongs to index i of the other. The
        // entry is the one passed in, not one rebuilt from the new bytes.
        singles.files.append(**file);
        singles.entries.append(entry);
    }
    return singles;
}

QString combinedFileName(const QList<Entry> &records)
{
    return datedFileName(QLatin1String(CombinedPrefix), records);
}

QString datedFileName(const QString &prefix, const QList<Entry> &records)
{
    QList<const Entry *> dated;
    for (const Entry &entry : records)
        dated.append(&entry);
    // A stable sort keeps input order among equal keys, and entries with an empty key (no year)
    // come first.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Entry *a, const Entry *b) { return a->dateKey < b->dateKey; });
    auto part = [](const Entry *entry) {
        QString date = entry->record.date;
        // Blanks, dots and characters that file systems reject become '_', so a date written with
        // dots and blanks still makes a usable name.
        for (QChar c : QStringLiteral(" ./\\:*?\"<>|"))
            date.replace(c, u'_');
        return date;
    };
    QString name = prefix;
    if (dated.isEmpty())
        return name.chopped(1);
    name += part(dated.constFirst());
    // "_bis_" and the last date are added only when the latest date differs from the earliest once
    // both are made file-safe.
    if (dated.size() > 1 && part(dated.constLast()) != part(dated.constFirst()))
        name += QStringLiteral("_bis_") + part(dated.constLast());
    return name;
}

Outcome<> moveToTrash(const QString &folder, const QString &path)
{
    const QString trash = folderWithSeparator(folder) + QLatin1String(TrashFolder);
    // The trash is a folder of the data folder's own: through a link the
    // records would leave the data folder (or cross to another disk).
    struct stat st { };
    // lstat does not follow links, so a link in place of the trash folder is reported and never
    // used. A missing trash folder passes on to mkpath.
    if (::lstat(nativeName(trash).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return Outcome<>::failure(
            S_ISLNK(st.st_mode)
                ? QStringLiteral("Der Ordner \"%1\" ist ein Verweis auf einen anderen Ort; Aufnahmen werden nicht "
                                 "aus dem Datenordner hinaus verschoben. Bitte den Verweis durch einen Ordner "
                                 "ersetzen.")
                      .arg(QLatin1String(TrashFolder))
                : QStringLiteral("An der Stelle des Ordners \"%1\" steht eine Datei.").arg(QLatin1String(TrashFolder)));
    if (!QDir().mkpath(trash))
        return Outcome<>::failure(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(trash));
    const QFileInfo info(path);
    // completeBaseName drops only the final suffix, so "a.b.csv" is kept under the base "a.b" with
    // ".csv" added again.
    const Outcome<QString> kept = keepUnderFreeName(info.absoluteFilePath(), trash + u'/', info.completeBaseName(),
                                                    QStringLiteral(".csv"));
    return kept ? Outcome<>::success() : Outcome<>::failure(kept.reason());
}

} // namespace RecordFolder
