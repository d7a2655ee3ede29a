#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "MapGrid.h"
#include "Outcome.h"

struct sqlite3;
struct sqlite3_stmt;

// An offline map in an MBTiles file (1.3): SQLite with a `tiles` table or
// view (zoom_level, tile_column, tile_row in TMS order, tile_data) and an
// optional `metadata` table of names and values. Read only, within limits:
// a file that is no SQLite or no MBTiles is refused with a German reason, a
// damaged page gives a failure for that tile, a missing tile nothing; no
// query runs longer than its budget of SQLite steps.
namespace MbTiles {

struct Metadata {
    QString name;
    QString format; // "png", "jpg", "webp", "pbf", …; empty when metadata does not say
    QString attribution;
    int minZoom = 0;
    int maxZoom = 22;
    std::optional<MapGrid::Bounds> bounds; // WGS84 degrees
    std::optional<MapGrid::LatLng> center;
    std::optional<int> centerZoom;
    // Rows counted from the north as web maps do ("scheme" = "xyz"), not
    // from the south as MBTiles says.
    bool xyz = false;
    // Whether zooms, bounds and centre came from the metadata or were
    // found from the tiles.
    bool zoomsGiven = false;
};

// Why a format cannot be shown as a map of pictures, German; empty for
// "png", "jpg", "webp" and no format named.
QString formatProblem(const QString &format);

// The metadata table's rows as a file holds them, read as MBTiles 1.3 names
// them: unknown names ignored, numbers that are none and bounds outside the
// globe left out, texts cut at 2,000 characters.
Metadata parseMetadata(const QList<QPair<QString, QString>> &rows);

// "image/png", "image/jpeg", "image/webp" by the tile's first bytes; empty
// for bytes that are no image of those.
QByteArray imageType(const QByteArray &tile);

class Reader {
public:
    static constexpr qint64 MaxTileBytes = 4 * 1024 * 1024;

    // The file, opened read-only; the German reason when it is none.
    static Outcome<std::unique_ptr<Reader>> open(const QString &path);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    const Metadata &metadata() const { return metadata_; }
    // The tile of a web map (XYZ: y counted from the north); nothing when
    // the file has none there; a failure for a damaged file or a tile
    // larger than MaxTileBytes.
    Outcome<std::optional<QByteArray>> tile(int z, int x, int y);

    // Where the map opens when it must show this file: its centre, else
    // the middle of its bounds; and a zoom that shows it.
    std::optional<MapGrid::LatLng> middle() const;
    int openingZoom() const;

private:
    Reader() = default;
    // Zooms and bounds from the tiles themselves where the metadata lacks
    // them, within the step budget.
    void findExtent();
    struct Close {
        void operator()(sqlite3 *db) const;
    };
    struct Finalize {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;
    // A statement of this file's, prepared; SQLite's result code.
    int prepare(const char *sql, Statement &statement) const;
    // Declared before its statements: closed after them.
    std::unique_ptr<sqlite3, Close> db_;
    Statement tileQuery_;
    int budget_ = 0; // SQLite's steps left to the query running, in thousands
    Metadata metadata_;
};

} // namespace MbTiles
