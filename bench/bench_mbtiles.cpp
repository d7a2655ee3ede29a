// A tile from an offline map of 1 GB (NEMBRA_MBTILES_MB sets another size):
// lookups at random places of the file, each with the file's pages dropped
// from the system's cache first (cold), and again with them cached (warm);
// the 50th and 99th percentile in microseconds. The file is made in
// NEMBRA_BENCH_DIR (default: the current folder), on a disk rather than in
// memory, so that a cold read is one. Run: build/bin/bench_mbtiles
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "BenchMain.h"
#include "MbTiles.h"

namespace {

constexpr int Zoom = 14;
constexpr int TileBytes = 30 * 1024; // a PNG tile of a topographic map, about
constexpr int Columns = 200;

struct File {
    QTemporaryDir dir{qEnvironmentVariable("NEMBRA_BENCH_DIR", QStringLiteral("."))
                      + QStringLiteral("/mbtiles-XXXXXX")};
    QString path = dir.filePath(QStringLiteral("karte.mbtiles"));
    int tiles = 0;
};

const File &file()
{
    static const File made = [] {
        File f;
        const qint64 megabytes = qEnvironmentVariableIntValue("NEMBRA_MBTILES_MB") > 0
            ? qEnvironmentVariableIntValue("NEMBRA_MBTILES_MB")
            : 1024;
        f.tiles = int(megabytes * 1024 * 1024 / TileBytes);
        sqlite3 *db = nullptr;
        sqlite3_open(f.path.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                     "CREATE TABLE metadata (name text, value text);"
                     "INSERT INTO metadata VALUES ('name', 'Bench'), ('format', 'png');"
                     "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
        std::mt19937 random(7);
        QByteArray tile(TileBytes, '\0');
        tile.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        for (int i = 0; i < f.tiles; ++i) {
            for (int b = 8; b < TileBytes; b += 4)
                *reinterpret_cast<quint32 *>(tile.data() + b) = random();
            sqlite3_bind_int(insert, 1, Zoom);
            sqlite3_bind_int(insert, 2, 8400 + i % Columns);
            sqlite3_bind_int(insert, 3, 10000 + i / Columns);
            sqlite3_bind_blob(insert, 4, tile.constData(), TileBytes, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row); COMMIT;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return f;
    }();
    return made;
}

void dropFromCache(const QString &path)
{
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void lookups(benchmark::State &state, bool cold)
{
    const File &f = file();
    auto reader = MbTiles::Reader::open(f.path);
    if (!reader) {
        state.SkipWithError(qPrintable(reader.reason()));
        return;
    }
    std::mt19937 random(11);
    std::vector<double> micros;
    for (auto _ : state) {
        const int i = int(random() % unsigned(f.tiles));
        const int y = (1 << Zoom) - 1 - (10000 + i / Columns);
        if (cold) {
            state.PauseTiming();
            dropFromCache(f.path);
            state.ResumeTiming();
        }
        QElapsedTimer clock;
        clock.start();
        const auto tile = (*reader)->tile(Zoom, 8400 + i % Columns, y);
        micros.push_back(double(clock.nsecsElapsed()) / 1000);
        if (!tile || !tile->has_value() || tile->value().size() != TileBytes)
            state.SkipWithError("a tile is missing");
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["file_MB"] = double(f.tiles) * TileBytes / 1024 / 1024;
}

void coldTile(benchmark::State &state)
{
    lookups(state, true);
}
void warmTile(benchmark::State &state)
{
    // The whole file in the system's cache first.
    QFile all(file().path);
    if (all.open(QIODevice::ReadOnly))
        while (!all.read(1 << 20).isEmpty()) { }
    lookups(state, false);
}
BENCHMARK(coldTile)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(warmTile)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

NEMBRA_BENCHMARK_MAIN(QCoreApplication)
