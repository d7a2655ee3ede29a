#include "MbTiles.h"

#include <cmath>

#include <sqlite3.h>

#include "AtomicFile.h"

namespace MbTiles {

namespace {

// SQLite's virtual machine steps a query may take, in thousands: a tile
// looked up by the index takes a few hundred steps; a file without an index
// (or built to stall) is cut off instead of freezing the map.
constexpr int StepBudget = 200000;
constexpr int MaxMetadataRows = 1000;
constexpr qsizetype MaxText = 2000;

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
    return m;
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
    const FileBytes head = readRegularFileHead(path, 16);
    if (!head)
        return Result::failure(head.reason());
    if (!*head)
        return Result::failure(QStringLiteral("Die Datei existiert nicht."));
    if (**head != QByteArray("SQLite format 3\0", 16))
        return Result::failure(reasonOf(SQLITE_NOTADB));
    std::unique_ptr<Reader> reader(new Reader);
    const int opened = sqlite3_open_v2(nativeName(path).constData(), &reader->db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK)
        return Result::failure(reasonOf(opened));
    sqlite3_limit(reader->db_, SQLITE_LIMIT_LENGTH, int(MaxTileBytes) + 1);
    sqlite3_busy_timeout(reader->db_, 1000);
    sqlite3_progress_handler(reader->db_, 1000, stepBudget, &reader->budget_);

    // The metadata, when the file has that table.
    sqlite3_stmt *query = nullptr;
    QList<QPair<QString, QString>> rows;
    reader->budget_ = StepBudget;
    if (sqlite3_prepare_v2(reader->db_, "SELECT name, value FROM metadata", -1, &query, nullptr) == SQLITE_OK) {
        int step = SQLITE_OK;
        while (rows.size() < MaxMetadataRows && (step = sqlite3_step(query)) == SQLITE_ROW) {
            const auto text = [query](int column) {
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(query, column));
                return bytes ? QString::fromUtf8(bytes, qMin(sqlite3_column_bytes(query, column), int(MaxText) * 4))
                             : QString();
            };
            rows.append({text(0), text(1)});
        }
        sqlite3_finalize(query);
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            return Result::failure(reasonOf(step));
    } else {
        const int code = sqlite3_errcode(reader->db_);
        if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
            return Result::failure(reasonOf(code));
    }
    reader->metadata_ = parseMetadata(rows);

    // The tiles, a table or a view of the four columns.
    reader->budget_ = StepBudget;
    if (sqlite3_prepare_v2(reader->db_,
                           "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3",
                           -1, &reader->tileQuery_, nullptr)
        != SQLITE_OK) {
        const int code = sqlite3_errcode(reader->db_);
        if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_INTERRUPT)
            return Result::failure(reasonOf(code));
        return Result::failure(QStringLiteral("Die Datei ist keine MBTiles-Datei: ihr fehlen die Kacheln (Tabelle "
                                              "\"tiles\" mit zoom_level, tile_column, tile_row, tile_data)."));
    }
    return Result(std::move(reader));
}

Reader::~Reader()
{
    sqlite3_finalize(tileQuery_);
    sqlite3_close(db_);
}

Outcome<std::optional<QByteArray>> Reader::tile(int z, int x, int y)
{
    using Result = Outcome<std::optional<QByteArray>>;
    if (z < 0 || z > 30 || x < 0 || y < 0 || qint64(x) >= (qint64(1) << z) || qint64(y) >= (qint64(1) << z))
        return Result(std::nullopt);
    sqlite3_reset(tileQuery_);
    sqlite3_bind_int(tileQuery_, 1, z);
    sqlite3_bind_int(tileQuery_, 2, x);
    // MBTiles counts rows from the south (TMS), web maps from the north.
    sqlite3_bind_int64(tileQuery_, 3, (qint64(1) << z) - 1 - y);
    budget_ = StepBudget;
    const int step = sqlite3_step(tileQuery_);
    if (step == SQLITE_DONE)
        return Result(std::nullopt);
    if (step != SQLITE_ROW)
        return Result::failure(reasonOf(step));
    const int size = sqlite3_column_bytes(tileQuery_, 0);
    if (size > MaxTileBytes)
        return Result::failure(reasonOf(SQLITE_TOOBIG));
    const auto *data = static_cast<const char *>(sqlite3_column_blob(tileQuery_, 0));
    QByteArray bytes = data ? QByteArray(data, size) : QByteArray();
    sqlite3_reset(tileQuery_);
    return Result(std::optional<QByteArray>(std::move(bytes)));
}

} // namespace MbTiles
