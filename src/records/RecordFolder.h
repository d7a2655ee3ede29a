#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "Outcome.h"
#include "RecordFile.h"

// The record files of the data folder as a list: every "*.csv" there, read
// once and kept while its time stamp and size stay the same.
namespace RecordFolder {

// The name the combined files get, so that the list knows them by it too.
inline constexpr auto CombinedPrefix = "Zusammenfassung_";
// Where deleted record files go, inside the data folder.
inline constexpr auto TrashFolder = "Papierkorb";
// Far above a real record (a thousand taxa take about 300 KB).
inline constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;

struct Entry {
    QString path;
    QString fileName;
    qint64 modified = 0; // nanoseconds since the epoch, as the file system keeps it
    qint64 size = 0;
    RecordFile::Read::Outcome kind = RecordFile::Read::Outcome::Foreign;
    // Why it is not a record (a foreign file) or what it is (a combined one), German.
    QString note;
    // The record of a record file; of a combined file its first.
    RecordFile::SavedRecord record;
    int records = 0; // how many records the file holds
    int taxa = 0;    // its taxon lines
    QString dateKey;
    // Of the file's bytes as read (hex), to tell a record sent from one
    // changed since.
    QByteArray sha256;

    bool isRecord() const { return kind == RecordFile::Read::Outcome::Record; }
};

// Why a single record cannot leave for an archive or a portal as it is,
// German; empty when it can. A taxon named twice would give two rows one
// identifier.
QString exchangeProblem(const Entry &entry);
// Whether an entry can leave for an archive or a portal.
inline bool exchangeable(const Entry &entry)
{
    return entry.isRecord() && exchangeProblem(entry).isEmpty();
}

// An entry that is not exchangeable as it is named where it was left out:
// "name (fasst 3 Aufnahmen zusammen)", "name (why it is none of ours)",
// "name (nennt die Sippe "…" zweimal)".
QString leftOutName(const Entry &entry);

// Reads one file; the cache below calls it for new and changed files only.
Entry readEntry(const QString &path);

class Catalog {
public:
    // Every "*.csv" file of folder, by file name. New and changed files are
    // read on all cores.
    QList<Entry> scan(const QString &folder);

    // A record file of folder (other than `except`) of the same date,
    // locality and spatial reference as `record` has once it is written.
    std::optional<Entry> sameEvent(const QString &folder, const ObservationRecord &record, const QString &except);

private:
    QHash<QString, Entry> cache_;
};

// What "Zusammenfassen" takes of the chosen files: each file as it is now
// (one changed since it was listed is read anew), single records only; the
// others (a combined file made earlier, a file of another program, one gone)
// are left out and named, "name (why)".
struct Singles {
    QList<QByteArray> files; // each file's bytes, to be combined as they are
    QList<Entry> entries;
    QStringList leftOut;
};
Singles singlesOf(const QList<Entry> &chosen);

// "Zusammenfassung_<first date>_bis_<last date>" of the records' dates (the
// earliest and latest), as a file name without extension.
QString combinedFileName(const QList<Entry> &records);
// The same with another prefix ending in "_".
QString datedFileName(const QString &prefix, const QList<Entry> &records);

// Moves the file into the folder's trash under a free name; the German
// reason when it cannot.
Outcome<> moveToTrash(const QString &folder, const QString &path);

} // namespace RecordFolder
