#include "MbTiles.h"

#include <algorithm>
#include <cmath>

#include <QUrl>

#include <sqlite3.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "LateLibrary.h"

namespace MbTiles {

namespace {

// SQLite's virtual machine steps a query may take, in thousands: a tile
// looked up by the index takes a few hundred steps; a file without an index
// (or built to stall) is cut off instead of freezing the map.
constexpr int StepBudget = 200000;
constexpr int MaxMetadataRows = 1000;
constexpr qsizetype MaxText = 2000;

// SQLite is loaded when the first offline map is opened, not at the
// program's start.
struct SqliteLibrary {
    int (*open_v2)(const char *, sqlite3 **, int, const char *) = nullptr;
    int (*limit)(sqlite3 *, int, int) = nullptr;
    int (*busy_timeout)(sqlite3 *, int) = nullptr;
    void (*progress_handler)(sqlite3 *, int, int (*)(void *), void *) = nullptr;
    int (*prepare_v2)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **) = nullptr;
    int (*step)(sqlite3_stmt *) = nullptr;
    const unsigned char *(*column_text)(sqlite3_stmt *, int) = nullptr;
    int (*column_bytes)(sqlite3_stmt *, int) = nullptr;
    const void *(*column_blob)(sqlite3_stmt *, int) = nullptr;
    int (*column_type)(sqlite3_stmt *, int) = nullptr;
    sqlite3_int64 (*column_int64)(sqlite3_stmt *, int) = nullptr;
    int (*bind_int)(sqlite3_stmt *, int, int) = nullptr;
    int (*bind_int64)(sqlite3_stmt *, int, sqlite3_int64) = nullptr;
    int (*reset)(sqlite3_stmt *) = nullptr;
    int (*finalize)(sqlite3_stmt *) = nullptr;
    int (*errcode)(sqlite3 *) = nullptr;
    int (*close)(sqlite3 *) = nullptr;
    bool loaded = false;

    SqliteLibrary()
    {
        const LateLibrary library(NEMBRA_SQLITE_LIBRARY);
        loaded = library.take(open_v2, "sqlite3_open_v2") && library.take(limit, "sqlite3_limit")
            && library.take(busy_timeout, "sqlite3_busy_timeout")
            && library.take(progress_handler, "sqlite3_progress_handler")
            && library.take(prepare_v2, "sqlite3_prepare_v2") && library.take(step, "sqlite3_step")
            && library.take(column_text, "sqlite3_column_text") && library.take(column_bytes, "sqlite3_column_bytes")
            && library.take(column_blob, "sqlite3_column_blob") && library.take(column_type, "sqlite3_column_type")
            && library.take(column_int64, "sqlite3_column_int64") && library.take(bind_int, "sqlite3_bind_int")
            && library.take(bind_int64, "sqlite3_bind_int64") && library.take(reset, "sqlite3_reset")
            && library.take(finalize, "sqlite3_finalize") && library.take(errcode, "sqlite3_errcode")
            && library.take(close, "sqlite3_close");
    }
};

const SqliteLibrary &sqlite()
{
    static const SqliteLibrary library;
    return library;
}

int stepBudget(void *left)
{
    int &budget = *static_cast<int *>(left);
    return --budget < 0 ? 1 : 0;
}

QString reasonOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist keine SQLite-Datenbank und damit keine MBTiles-Datei.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Die Offline-Karte ist beschädigt.");
    case SQLITE_INTERRUPT:
        return QStringLiteral("Die Offline-Karte antwortet nicht rechtzeitig (fehlt ihr Index?).");
    case SQLITE_TOOBIG:
        return QStringLiteral("Eine Kachel der Offline-Karte ist zu groß.");
    case SQLITE_NOMEM:
        return QStringLiteral("Nicht genug Arbeitsspeicher für die Offline-Karte.");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("Die Offline-Karte kann nicht geöffnet werden.");
    default:
        return QStringLiteral("Die Offline-Karte kann nicht gelesen werden (SQLite-Fehler %1).").arg(code);
    }
}

bool number(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

Metadata parseMetadata(const QList<QPair<QString, QString>> &rows)
{
    Metadata m;
    bool minSeen = false, maxSeen = false;
    for (const auto &[rawName, rawValue] : rows) {
        const QString name = rawName.trimmed().toLower();
        const QString value = rawValue.left(MaxText);
        double d = 0;
        if (name == u"name") {
            m.name = value.simplified();
        } else if (name == u"format") {
            m.format = value.trimmed().toLower();
            if (m.format == u"jpeg")
                m.format = QStringLiteral("jpg");
        } else if (name == u"attribution") {
            m.attribution = value.simplified();
        } else if (name == u"minzoom" && number(value, d) && d >= 0 && d <= 30 && !minSeen) {
            m.minZoom = int(d);
            minSeen = true;
        } else if (name == u"maxzoom" && number(value, d) && d >= 0 && d <= 30 && !maxSeen) {
            m.maxZoom = int(d);
            maxSeen = true;
        } else if (name == u"scheme") {
            m.xyz = value.trimmed().compare(QLatin1String("xyz"), Qt::CaseInsensitive) == 0;
        } else if (name == u"center") {
            const QStringList parts = value.split(u',');
            double lng = 0, lat = 0, zoom = 0;
            if (parts.size() >= 2 && number(parts[0], lng) && number(parts[1], lat) && lng >= -180 && lng <= 180
                && lat >= -85.06 && lat <= 85.06)
                m.center = MapGrid::LatLng{lat, lng};
            if (parts.size() == 3 && number(parts[2], zoom) && zoom >= 0 && zoom <= 30)
                m.centerZoom = int(zoom);
        } else if (name == u"bounds") {
            const QStringList parts = value.split(u',');
            double w = 0, s = 0, e = 0, n = 0;
            if (parts.size() == 4 && number(parts[0], w) && number(parts[1], s) && number(parts[2], e)
                && number(parts[3], n) && w >= -180 && e <= 180 && s >= -90 && n <= 90 && w < e && s < n)
                m.bounds = MapGrid::Bounds{s, w, n, e};
        }
    }
    if (m.minZoom > m.maxZoom)
        std::swap(m.minZoom, m.maxZoom);
    m.zoomsGiven = minSeen && maxSeen;
    return m;
}

QString formatProblem(const QString &format)
{
    if (format.isEmpty() || format == u"png" || format == u"jpg" || format == u"webp")
        return QString();
    if (format == u"pbf" || format == u"mvt")
        return QStringLiteral("Die Offline-Karte enthält Vektorkacheln (%1); das Programm zeigt nur Karten aus "
                              "Bildern (PNG, JPEG, WebP).")
            .arg(format);
    return QStringLiteral("Die Kacheln der Offline-Karte haben das unbekannte Format \"%1\"; das Programm zeigt "
                          "nur Karten aus Bildern (PNG, JPEG, WebP).")
        .arg(format.left(40));
}

QByteArray imageType(const QByteArray &tile)
{
    if (tile.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (tile.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (tile.size() >= 12 && tile.startsWith("RIFF") && tile.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

Outcome<std::unique_ptr<Reader>> Reader::open(const QString &path)
{
    using Result = Outcome<std::unique_ptr<Reader>>;
    // Only a regular file that begins as SQLite's do; a FIFO or a device is
    // never opened.
    const FileBytes head = readRegularFileHead(path, 20);
    if (!head)
        return Result::failure(head.reason());
    if (!*head)
        return Result::failure(QStringLiteral("Die Datei existiert nicht."));
    if (!(*head)->startsWith(QByteArray("SQLite format 3\0", 16)))
        return Result::failure(reasonOf(SQLITE_NOTADB));
    if (!sqlite().loaded)
        return Result::failure(
            QStringLiteral("SQLite, das Offline-Karten liest, ist nicht installiert (Paket libsqlite3-0)."));
    std::unique_ptr<Reader> reader(new Reader);
    // A file in write-ahead mode needs its shared-memory file beside it even
    // to be read; in a folder this user may not write to, the file is read
    // as one that does not change while the program runs.
    const bool wal = (*head)->size() >= 20 && (*head)->at(18) == 2 && (*head)->at(19) == 2;
    const QByteArray native = nativeName(path);
    const QByteArray folder = native.left(std::max<qsizetype>(native.lastIndexOf('/'), 1));
    int opened = SQLITE_OK;
    // Kept even when opening failed: SQLite's handle is freed all the same.
    sqlite3 *db = nullptr;
    if (wal && ::access(folder.constData(), W_OK) != 0) {
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(QString::fromLocal8Bit(native), "/") + "?immutable=1";
        opened = sqlite().open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                  nullptr);
    } else {
        opened = sqlite().open_v2(native.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    reader->db_.reset(db);
    if (opened != SQLITE_OK)
        return Result::failure(reasonOf(opened));
    sqlite().limit(db, SQLITE_LIMIT_LENGTH, int(MaxTileBytes) + 1);
    sqlite().busy_timeout(db, 1000);
    sqlite().progress_handler(db, 1000, stepBudget, &reader->budget_);

    // The metadata, when the file has that table.
    Statement query;
    QList<QPair<QString, QString>> rows;
    reader->budget_ = StepBudget;
    if (reader->prepare("SELECT name, value FROM metadata", query) == SQLITE_OK) {
        int step = SQLITE_OK;
        while (rows.size() < MaxMetadataRows && (step = sqlite().step(query.get())) == SQLITE_ROW) {
            const auto text = [&query](int column) {
                const auto *bytes = reinterpret_cast<const char *>(sqlite().column_text(query.get(), column));
                return bytes
                    ? QString::fromUtf8(bytes, qMin(sqlite().column_bytes(query.get(), column), int(MaxText) * 4))
                    : QString();
            };
            rows.append({text(0), text(1)});
        }
        query.reset();
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            return Result::failure(reasonOf(step));
    } else {
        const int code = sqlite().errcode(db);
        if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
            return Result::failure(reasonOf(code));
    }
    reader->metadata_ = parseMetadata(rows);
    if (const QString problem = formatProblem(reader->metadata_.format); !problem.isEmpty())
        return Result::failure(problem);

    // The tiles, a table or a view of the four columns.
    reader->budget_ = StepBudget;
    if (reader->prepare("SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3",
                        reader->tileQuery_)
        != SQLITE_OK) {
        const int code = sqlite().errcode(db);
        if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_INTERRUPT)
            return Result::failure(reasonOf(code));
        return Result::failure(QStringLiteral("Die Datei ist keine MBTiles-Datei: ihr fehlen die Kacheln (Tabelle "
                                              "\"tiles\" mit zoom_level, tile_column, tile_row, tile_data)."));
    }
    reader->findExtent();
    return Result(std::move(reader));
}

namespace {

// A web-map tile's edges in degrees.
double tileLng(qint64 x, int z)
{
    return double(x) / double(qint64(1) << z) * 360.0 - 180.0;
}
double tileLat(qint64 y, int z)
{
    const double n = M_PI - 2.0 * M_PI * double(y) / double(qint64(1) << z);
    return 180.0 / M_PI * std::atan(std::sinh(n));
}

} // namespace

void Reader::findExtent()
{
    if (metadata_.zoomsGiven && metadata_.bounds)
        return;
    // One value a query, so that SQLite takes it from the index's ends
    // where there is one; a file without an index runs out of its budget
    // and keeps what its metadata said.
    const auto value = [this](const char *sql, int zoom) -> std::optional<qint64> {
        Statement query;
        budget_ = StepBudget / 8;
        if (prepare(sql, query) != SQLITE_OK)
            return std::nullopt;
        sqlite().bind_int(query.get(), 1, zoom);
        std::optional<qint64> found;
        if (sqlite().step(query.get()) == SQLITE_ROW && sqlite().column_type(query.get(), 0) == SQLITE_INTEGER)
            found = sqlite().column_int64(query.get(), 0);
        return found;
    };
    if (!metadata_.zoomsGiven) {
        const auto low = value("SELECT MIN(zoom_level) FROM tiles WHERE ?1 = ?1", 0);
        const auto high = value("SELECT MAX(zoom_level) FROM tiles WHERE ?1 = ?1", 0);
        if (low && high && *low >= 0 && *high <= 30 && *low <= *high) {
            metadata_.minZoom = int(*low);
            metadata_.maxZoom = int(*high);
        }
    }
    if (!metadata_.bounds) {
        const int z = metadata_.minZoom;
        const auto west = value("SELECT MIN(tile_column) FROM tiles WHERE zoom_level = ?1", z);
        const auto east = value("SELECT MAX(tile_column) FROM tiles WHERE zoom_level = ?1", z);
        const auto low = value("SELECT MIN(tile_row) FROM tiles WHERE zoom_level = ?1", z);
        const auto high = value("SELECT MAX(tile_row) FROM tiles WHERE zoom_level = ?1", z);
        const qint64 last = (qint64(1) << z) - 1;
        if (west && east && low && high && *west >= 0 && *east <= last && *low >= 0 && *high <= last) {
            // Rows of the north and the south as web maps count them.
            const qint64 north = metadata_.xyz ? *low : last - *high;
            const qint64 south = metadata_.xyz ? *high : last - *low;
            metadata_.bounds = MapGrid::Bounds{tileLat(south + 1, z), tileLng(*west, z), tileLat(north, z),
                                               tileLng(*east + 1, z)};
        }
    }
}

std::optional<MapGrid::LatLng> Reader::middle() const
{
    if (metadata_.center)
        return metadata_.center;
    if (!metadata_.bounds)
        return std::nullopt;
    return MapGrid::LatLng{(metadata_.bounds->south + metadata_.bounds->north) / 2,
                           (metadata_.bounds->west + metadata_.bounds->east) / 2};
}

int Reader::openingZoom() const
{
    if (metadata_.centerZoom && *metadata_.centerZoom >= metadata_.minZoom
        && *metadata_.centerZoom <= metadata_.maxZoom)
        return *metadata_.centerZoom;
    // The coarsest zoom the file has, but not so coarse that the map is a
    // dot; and never one it lacks.
    return std::clamp(std::max(metadata_.minZoom, 8), metadata_.minZoom, metadata_.maxZoom);
}

Reader::~Reader() = default;

void Reader::Close::operator()(sqlite3 *db) const
{
    sqlite().close(db);
}

void Reader::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite().finalize(statement);
}

int Reader::prepare(const char *sql, Statement &statement) const
{
    sqlite3_stmt *prepared = nullptr;
    const int code = sqlite().prepare_v2(db_.get(), sql, -1, &prepared, nullptr);
    statement.reset(prepared);
    return code;
}

Outcome<std::optional<QByteArray>> Reader::tile(int z, int x, int y)
{
    using Result = Outcome<std::optional<QByteArray>>;
    if (z < 0 || z > 30 || x < 0 || y < 0 || qint64(x) >= (qint64(1) << z) || qint64(y) >= (qint64(1) << z))
        return Result(std::nullopt);
    sqlite().reset(tileQuery_.get());
    sqlite().bind_int(tileQuery_.get(), 1, z);
    sqlite().bind_int(tileQuery_.get(), 2, x);
    // MBTiles counts rows from the south (TMS), web maps from the north;
    // a file that says "scheme" "xyz" counts them as web maps do.
    sqlite().bind_int64(tileQuery_.get(), 3, metadata_.xyz ? y : (qint64(1) << z) - 1 - y);
    budget_ = StepBudget;
    const int step = sqlite().step(tileQuery_.get());
    if (step == SQLITE_DONE)
        return Result(std::nullopt);
    if (step != SQLITE_ROW)
        return Result::failure(reasonOf(step));
    const int size = sqlite().column_bytes(tileQuery_.get(), 0);
    if (size > MaxTileBytes)
        return Result::failure(reasonOf(SQLITE_TOOBIG));
    const auto *data = static_cast<const char *>(sqlite().column_blob(tileQuery_.get(), 0));
    QByteArray bytes = data ? QByteArray(data, size) : QByteArray();
    sqlite().reset(tileQuery_.get());
    return Result(std::optional<QByteArray>(std::move(bytes)));
}

} // namespace MbTiles
