#pragma once

// An offline map as the tools make one: metadata, tiles of one colour at
// one zoom over a range of web-map tiles (rows stored in TMS order), a
// unique index.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <sqlite3.h>

// As other tools write them: rows in XYZ order said by "scheme" (xyz), and
// metadata without zooms (zooms false).
inline bool makeSolidMbTiles(const QString &path, const QColor &colour, int zoom, int x0, int x1, int y0, int y1,
                             bool xyz = false, bool zooms = true)
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const QString extra = QStringLiteral("%1%2").arg(
        zooms ? QStringLiteral(", ('minzoom', '%1'), ('maxzoom', '%2')").arg(zoom - 2).arg(zoom + 2) : QString(),
        xyz ? QStringLiteral(", ('scheme', 'xyz')") : QString());
    const QByteArray schema = QStringLiteral("CREATE TABLE metadata (name text, value text);"
                                             "INSERT INTO metadata VALUES ('name', 'Testkarte'), ('format', 'png'),"
                                             " ('attribution', 'Testkarte')%1;"
                                             "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row "
                                             "integer, tile_data blob);"
                                             "CREATE UNIQUE INDEX t ON tiles (zoom_level, tile_column, tile_row);")
                                  .arg(extra)
                                  .toUtf8();
    bool ok = sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK;
    for (int x = x0; ok && x <= x1; ++x)
        for (int y = y0; ok && y <= y1; ++y) {
            sqlite3_bind_int(insert, 1, zoom);
            sqlite3_bind_int(insert, 2, x);
            sqlite3_bind_int(insert, 3, xyz ? y : (1 << zoom) - 1 - y);
            sqlite3_bind_blob(insert, 4, png.constData(), int(png.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

// The share of sampled pixels of image near colour, inside a margin.
inline double shareOf(const QImage &image, const QColor &colour, int margin = 60)
{
    int near = 0, all = 0;
    for (int y = margin; y < image.height() - margin; y += 7)
        for (int x = margin; x < image.width() - margin; x += 7, ++all) {
            const QColor c = image.pixelColor(x, y);
            near += qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40;
        }
    return all ? double(near) / all : 0;
}
