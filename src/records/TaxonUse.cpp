/*
 * Reads, merges and writes how often each taxon was saved, kept as "count<TAB>name" lines in a
 * file in the settings directory. add() takes an exclusive flock on a lock file beside it, then
 * rereads the file, adds the new taxa and writes the result back atomically, so running copies
 * merge their counts. When the lock, the read or the file kind fails, the taxa are counted in
 * memory only and a German reason comes back. toBytes sorts the names, so equal counts always give
 * equal bytes.
 */
#include "TaxonUse.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "AtomicFile.h"

namespace TaxonUse {

namespace {

QString pathIn(const QString &settingsDir)
{
    return settingsDir + QLatin1String(FileName);
}

// The lock every copy takes while it adds to the file, released when the
// object goes.
class CountLock {
public:
    explicit CountLock(const QString &settingsDir)
        : fd_(::open(QFile::encodeName(settingsDir + QStringLiteral(".Nembra-Sippen.lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // When the lock file cannot be opened, fd_ stays negative, held() is false and add()
        // counts in memory only.
        if (fd_ < 0)
            return;
        // Another copy holds it only while it reads and writes the counts.
        QElapsedTimer waited;
        waited.start();
        // Polls a non-blocking lock every 10 ms, so a copy that never releases the lock costs at
        // most about LockWaitMs before this one gives up with fd_ at -1.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (waited.elapsed() > LockWaitMs) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            QThread::msleep(10);
        }
    }
    // Closing the descriptor releases the flock.
    ~CountLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CountLock(const CountLock &) = delete;
    CountLock &operator=(const CountLock &) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

void addTo(Counts &counts, const QStringList &taxa)
{
    for (const QString &taxon : taxa) {
        const QString name = taxon.trimmed();
        // Names with a newline or tab would break the one-line file format and are skipped. A
        // count stops at 1000000000, so the increment never overflows int: 999999999 becomes
        // 1000000000 and stays there.
        if (!name.isEmpty() && !name.contains(u'\n') && !name.contains(u'\t'))
            counts[name] = qMin(counts.value(name), 1000000000 - 1) + 1;
    }
}

} // namespace

Counts fromBytes(const QByteArray &bytes)
{
    Counts counts;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // Skips a line with no tab or with the tab first (no count), and the empty piece after the
        // final newline.
        if (tab <= 0)
            continue;
        bool ok = false;
        const int count = line.left(tab).toInt(&ok);
        const QString name = QString::fromUtf8(line.mid(tab + 1)).trimmed();
        // Zero, negative or unparsable counts and empty names are dropped; a repeated name keeps
        // the count of its last line.
        if (ok && count > 0 && !name.isEmpty())
            counts[name] = count;
    }
    return counts;
}

QByteArray toBytes(const Counts &counts)
{
    QStringList names = counts.keys();
    std::sort(names.begin(), names.end());
    QByteArray out;
    for (const QString &name : std::as_const(names))
        out += QByteArray::number(counts.value(name)) + '\t' + name.toUtf8() + '\n';
    return out;
}

Counts read(const QString &settingsDir)
{
    const FileBytes file = readRegularFile(pathIn(settingsDir), MaxBytes);
    return file && *file ? fromBytes(**file) : Counts();
}

Outcome<> add(const QString &settingsDir, Counts &counts, const QStringList &taxa)
{
    const QString path = pathIn(settingsDir);
    // Still counts the taxa in counts, so this session's list order reflects them, and puts the
    // path into the reason.
    auto inMemoryOnly = [&](const QString &why) {
        addTo(counts, taxa);
        return Outcome<>::failure(QStringLiteral("Die Zählung der Sippen in \"%1\" wird nicht fortgeschrieben: %2\n\r"
                                                 "Sie wird bis zum Programmende nur im Speicher geführt.")
                                      .arg(path, why));
    };
    // The lock is held across the read, the merge and the write, and is released only when add
    // returns.
    const CountLock lock(settingsDir);
    if (!lock.held())
        return inMemoryOnly(QStringLiteral("Ein anderes Programmfenster gibt die Datei nicht frei."));
    if (QFileInfo(path).isSymLink())
        return inMemoryOnly(QStringLiteral("Die Datei ist ein Verweis."));
    const FileBytes file = readRegularFile(path, MaxBytes);
    if (!file)
        return inMemoryOnly(file.reason());
    // What the file holds now, other copies' saves included.
    Counts onDisk = *file ? fromBytes(**file) : Counts();
    addTo(onDisk, taxa);
    // counts now mirrors the file, including saves by other copies, and keeps that sum even if the
    // write below fails.
    counts = onDisk;
    return writeFileAtomically(path, toBytes(onDisk), Links::Refuse);
}

Outcome<> reset(const QString &settingsDir)
{
    QFile file(pathIn(settingsDir));
    // A file that is already missing counts as a successful reset.
    if (!file.exists() || file.remove())
        return Outcome<>::success();
    return Outcome<>::failure(QStringLiteral("Die Datei \"%1\" kann nicht gelöscht werden.").arg(file.fileName()));
}

} // namespace TaxonUse
