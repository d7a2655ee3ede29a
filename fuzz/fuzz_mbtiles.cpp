// Offline map files: the metadata rows of any text give zooms within 0 to
// 30 and bounds on the globe, and any bytes behind SQLite's header, opened
// as an MBTiles file, give a reason or tiles within their limit, never a
// crash or a hang.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "FuzzInput.h"
#include "MbTiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList texts = fuzzTexts(data, std::min<size_t>(size, 4096), 8);
    QList<QPair<QString, QString>> rows;
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
        rows.append({texts[i], texts[i + 1]});
    const MbTiles::Metadata m = MbTiles::parseMetadata(rows);
    FUZZ_ASSERT(m.minZoom >= 0 && m.minZoom <= m.maxZoom && m.maxZoom <= 30);
    if (m.bounds)
        FUZZ_ASSERT(m.bounds->south < m.bounds->north && m.bounds->west < m.bounds->east && m.bounds->south >= -90
                    && m.bounds->north <= 90 && m.bounds->west >= -180 && m.bounds->east <= 180);

    // The bytes as a database file.
    static const QString path = QDir(QFileInfo::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm")
                                                                                   : QDir::tempPath())
                                    .filePath(QStringLiteral("fuzz_mbtiles_%1.mbtiles").arg(::getpid()));
    static const struct Cleanup {
        ~Cleanup() { QFile::remove(path); }
    } cleanup;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(QByteArray("SQLite format 3\0", 16));
    file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    file.close();
    if (auto reader = MbTiles::Reader::open(path)) {
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < (1 << z); ++x) {
                const auto tile = (*reader)->tile(z, x, 0);
                if (tile && tile->has_value())
                    FUZZ_ASSERT(tile->value().size() <= MbTiles::Reader::MaxTileBytes);
                else if (!tile)
                    FUZZ_ASSERT(!tile.reason().isEmpty());
            }
    } else {
        FUZZ_ASSERT(!reader.reason().isEmpty());
    }
    return 0;
}
