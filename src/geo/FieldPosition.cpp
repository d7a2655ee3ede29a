#include "FieldPosition.h"

#include <atomic>
#include <memory>
#include <thread>

#include <malloc.h>

#include <QFileInfo>

#include "BoundedWait.h"

#include "AtomicFile.h"
#include "GpxReader.h"
#include "HeifPosition.h"
#include "PhotoPosition.h"

namespace {

// A GPX file is XML: after a byte-order mark and blanks comes its first tag.
bool mayBeXml(QByteArrayView start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.sliced(3);
    for (const char c : start) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

PositionRead unreadable(const FileBytes &read)
{
    return PositionRead::failure(QStringLiteral("Die Datei kann nicht gelesen werden: %1")
                                     .arg(read ? QStringLiteral("Sie ist nicht vorhanden.") : read.reason()));
}

} // namespace

PositionRead readPositionFile(const QString &path)
{
    PositionRead read = readPositionFileOnce(path);
    // A large file's parse leaves hundreds of megabytes in the allocator's
    // free lists: they go back to the system, not kept for the rest of the run.
    if (QFileInfo(path).size() > 4 * 1024 * 1024)
        malloc_trim(0);
    return read;
}

PositionRead readPositionFileWhileWaiting(const QString &path, int limitMs)
{
    // Shared with the reading thread, which may outlive a wait that gave up.
    struct Shared {
        std::atomic<bool> done{false};
        PositionRead read = PositionRead::failure(QString());
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, path] {
        shared->read = readPositionFile(path);
        shared->done = true;
    }).detach();
    BoundedWait wait(limitMs, BoundedWait::Input::Excluded);
    wait.pollEvery(20);
    if (!wait.until([&shared] { return shared->done.load(); }))
        return PositionRead::failure(
            QStringLiteral("Das Lesen der Datei dauert zu lange; sie wurde nicht übernommen."));
    return shared->read;
}

PositionRead readPositionFileOnce(const QString &path)
{
    const FileBytes head = readRegularFileHead(path, PhotoHeadBytes);
    if (!head || !*head)
        return unreadable(head);
    const QByteArray &start = **head;
    if (start.isEmpty())
        return PositionRead::failure(QStringLiteral("Die Datei ist leer."));
    const auto named = [&path](PositionRead read) {
        if (read)
            for (FieldPosition &position : *read)
                position.name = QFileInfo(path).fileName();
        return read;
    };
    if (start.startsWith("\xFF\xD8"))
        return named(readPhotoPosition(start, start.size() < PhotoHeadBytes));
    if (looksLikeHeif(start)) {
        // The EXIF item may lie anywhere in the file: the whole is read.
        const FileBytes whole = start.size() < PhotoHeadBytes ? head : readRegularFile(path, MaxHeifBytes);
        if (!whole || !*whole)
            return unreadable(whole);
        return named(readHeifPosition(**whole));
    }
    if (!mayBeXml(start))
        return PositionRead::failure(
            QStringLiteral("Die Datei ist weder eine GPX-Datei noch ein Foto (JPEG oder HEIC)."));
    const FileBytes whole = start.size() < PhotoHeadBytes ? head : readRegularFile(path, MaxGpxBytes);
    if (!whole || !*whole)
        return unreadable(whole);
    return readGpx(**whole);
}
