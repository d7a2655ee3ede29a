#include "FieldPosition.h"

#include <QFileInfo>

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
