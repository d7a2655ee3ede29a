#include "FieldPosition.h"

#include <QFileInfo>

#include "AtomicFile.h"
#include "GpxReader.h"
#include "PhotoPosition.h"

PositionRead readPositionFile(const QString &path)
{
    const FileBytes head = readRegularFileHead(path, PhotoHeadBytes);
    if (!head || !*head)
        return PositionRead::failure(QStringLiteral("Die Datei kann nicht gelesen werden: %1")
                                         .arg(head ? QStringLiteral("Sie ist nicht vorhanden.") : head.reason()));
    const QByteArray &start = **head;
    if (start.isEmpty())
        return PositionRead::failure(QStringLiteral("Die Datei ist leer."));
    if (start.startsWith("\xFF\xD8")) {
        const bool wholeFile = start.size() < PhotoHeadBytes;
        PositionRead read = readPhotoPosition(start, wholeFile);
        if (read)
            for (FieldPosition &position : *read)
                position.name = QFileInfo(path).fileName();
        return read;
    }
    const FileBytes whole = start.size() < PhotoHeadBytes ? head : readRegularFile(path, MaxGpxBytes);
    if (!whole || !*whole)
        return PositionRead::failure(QStringLiteral("Die Datei kann nicht gelesen werden: %1")
                                         .arg(whole ? QStringLiteral("Sie ist nicht vorhanden.") : whole.reason()));
    return readGpx(**whole);
}
