// Offline maps in MBTiles files: tiles found in TMS order, metadata read
// as MBTiles 1.3 names it, files without the optional tables or
// with the tiles as a view, and files that are no MBTiles, are damaged or
// hold a tile too large: a reason or an empty tile, never a crash.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MbTiles.h"

namespace {

const QByteArray Png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(120, 'p');
const QByteArray Jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(120, 'j');

// A database made by statements, with blobs bound in order.
bool make(const QString &path, const QStringList &statements, const QList<QByteArray> &blobs = {})
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    qsizetype blob = 0;
    bool ok = true;
    for (const QString &sql : statements) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
            ok = false;
            break;
        }
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i, ++blob)
            sqlite3_bind_blob(stmt, i, blobs[blob].constData(), int(blobs[blob].size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE && ok;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

// The plain MBTiles layout: both tables, a unique index.
bool plainFile(const QString &path, int tiles = 0)
{
    QStringList sql = {"CREATE TABLE metadata (name text, value text)",
                       "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)",
                       "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)",
                       "INSERT INTO metadata VALUES ('name', 'Saarland'), ('format', 'png'), ('minzoom', '1'), "
                       "('maxzoom', '14'), ('bounds', '6.3,49.1,7.4,49.7'), ('attribution', '© GeoBasis-DE / BKG')",
                       // z 1, x 0, web y 0 (north) is TMS row 1.
                       "INSERT INTO tiles VALUES (1, 0, 1, ?1)", "INSERT INTO tiles VALUES (1, 1, 1, ?1)"};
    QList<QByteArray> blobs = {Png, Jpeg};
    for (int i = 0; i < tiles; ++i) {
        sql.append(QStringLiteral("INSERT INTO tiles VALUES (14, %1, %2, ?1)").arg(8000 + i % 100).arg(5000 + i / 100));
        blobs.append(Png);
    }
    return make(path, sql, blobs);
}

} // namespace

class TestMbTiles : public QObject {
    Q_OBJECT
private slots:
    void plainLayout();
    void tilesAsAViewWithoutMetadata();
    void fileMadeByGdal();
    void filesThatAreNone_data();
    void filesThatAreNone();
    void damagedFile();
    void tooLargeTile();
    void metadata_data();
    void metadata();
    void imageTypes();
    void asOtherToolsWriteThem_data();
    void asOtherToolsWriteThem();
    void walFileInAReadOnlyFolder();
};

void TestMbTiles::plainLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saar.mbtiles");
    QVERIFY(plainFile(path));
    auto reader = MbTiles::Reader::open(path);
    QVERIFY2(reader, qPrintable(reader.reason()));
    MbTiles::Reader &r = **reader;
    QCOMPARE(r.metadata().name, QStringLiteral("Saarland"));
    QCOMPARE(r.metadata().maxZoom, 14);
    QCOMPARE(r.metadata().attribution, QStringLiteral("© GeoBasis-DE / BKG"));
    QVERIFY(r.metadata().bounds);
    QCOMPARE(r.metadata().bounds->north, 49.7);
    QCOMPARE(r.tile(1, 0, 0)->value_or(QByteArray()), Png);
    QCOMPARE(r.tile(1, 1, 0)->value_or(QByteArray()), Jpeg);
    // Missing, and outside the zoom's range: nothing.
    for (const auto &[z, x, y] : {std::tuple{1, 0, 1}, std::tuple{0, 0, 0}, std::tuple{1, 2, 0}, std::tuple{1, 0, -1},
                                  std::tuple{31, 0, 0}, std::tuple{-1, 0, 0}}) {
        const auto tile = r.tile(z, x, y);
        QVERIFY(tile);
        QVERIFY(!tile->has_value());
    }
    // Read only: the file is the same after reading.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    QCOMPARE(r.tile(1, 0, 0)->value_or(QByteArray()), Png);
    file.seek(0);
    QCOMPARE(file.readAll(), before);
}

void TestMbTiles::tilesAsAViewWithoutMetadata()
{
    // The deduplicated layout some tools write: map and images joined by a view.
    QTemporaryDir dir;
    const QString path = dir.filePath("view.mbtiles");
    QVERIFY(make(path,
                 {"CREATE TABLE map (zoom_level integer, tile_column integer, tile_row integer, tile_id text)",
                  "CREATE TABLE images (tile_data blob, tile_id text)",
                  "CREATE UNIQUE INDEX map_index ON map (zoom_level, tile_column, tile_row)",
                  "CREATE UNIQUE INDEX images_id ON images (tile_id)",
                  "CREATE VIEW tiles AS SELECT map.zoom_level AS zoom_level, map.tile_column AS tile_column, "
                  "map.tile_row AS tile_row, images.tile_data AS tile_data FROM map JOIN images ON images.tile_id = "
                  "map.tile_id",
                  "INSERT INTO images VALUES (?1, 'a')", "INSERT INTO map VALUES (2, 1, 1, 'a')"},
                 {Png}));
    auto reader = MbTiles::Reader::open(path);
    QVERIFY2(reader, qPrintable(reader.reason()));
    QCOMPARE((*reader)->metadata().name, QString());
    QCOMPARE((*reader)->tile(2, 1, 2)->value_or(QByteArray()), Png);
}

// A file that GDAL 3.6 (Debian 12) made of a small raster: gdal_translate
// -of MBTILES -co TILE_FORMAT=PNG, then gdaladdo for a coarser zoom.
void TestMbTiles::fileMadeByGdal()
{
    auto reader = MbTiles::Reader::open(QStringLiteral(NEMBRA_TEST_DATA "/gdal-3.6.mbtiles"));
    QVERIFY2(reader, qPrintable(reader.reason()));
    const MbTiles::Metadata &m = (*reader)->metadata();
    QCOMPARE(m.name, QStringLiteral("Testkarte"));
    QCOMPARE(m.format, QStringLiteral("png"));
    QCOMPARE(m.minZoom, 8);
    QCOMPARE(m.maxZoom, 9);
    QVERIFY(m.bounds && m.bounds->contains({49.45, 6.65}));
    // Stored as TMS rows 337 and 168; the web map counts from the north.
    for (const auto &[z, x, y] :
         {std::tuple{9, 265, 511 - 337}, std::tuple{9, 265, 511 - 336}, std::tuple{8, 132, 255 - 168}}) {
        const auto tile = (*reader)->tile(z, x, y);
        QVERIFY(tile && tile->has_value());
        QCOMPARE(MbTiles::imageType(**tile), QByteArray("image/png"));
    }
    QVERIFY(!(*reader)->tile(9, 265, 337)->has_value());
}

void TestMbTiles::filesThatAreNone_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a database made by sql
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a PNG") << Png << QStringList() << "keine SQLite-Datenbank";
    QTest::newRow("empty") << QByteArray(" ") << QStringList() << "keine SQLite-Datenbank";
    QTest::newRow("SQLite head, then nothing")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0') << QStringList() << "";
    QTest::newRow("another database") << QByteArray() << QStringList({"CREATE TABLE arten (name text)"})
                                      << "fehlen die Kacheln";
    QTest::newRow("tiles without tile_data") << QByteArray()
                                             << QStringList({"CREATE TABLE tiles (zoom_level integer, tile_column "
                                                             "integer, tile_row integer)"})
                                             << "fehlen die Kacheln";
}

void TestMbTiles::filesThatAreNone()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, sql);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("karte.mbtiles");
    if (sql.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else {
        QVERIFY(make(path, sql));
    }
    const auto reader = MbTiles::Reader::open(path);
    QVERIFY(!reader);
    QVERIFY2(reader.reason().contains(reason), qPrintable(reader.reason()));

    // A FIFO is never opened (it would block).
    const QString fifo = dir.filePath("fifo.mbtiles");
    QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    QVERIFY(!MbTiles::Reader::open(fifo));
    QVERIFY(!MbTiles::Reader::open(dir.filePath("fehlt.mbtiles")));
}

void TestMbTiles::damagedFile()
{
    // Pages overwritten in the middle of a file of many tiles: every tile
    // read gives its bytes, nothing or a failure, and the reader goes on.
    QTemporaryDir dir;
    const QString path = dir.filePath("kaputt.mbtiles");
    QVERIFY(plainFile(path, 2000));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    for (qint64 at = 8192; at < size; at += 16384) {
        file.seek(at);
        file.write(QByteArray(700, '\xA5'));
    }
    file.close();
    auto reader = MbTiles::Reader::open(path);
    if (!reader) {
        QVERIFY2(reader.reason().contains("beschädigt") || reader.reason().contains("SQLite"),
                 qPrintable(reader.reason()));
        return;
    }
    int failures = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto tile = (*reader)->tile(14, 8000 + i % 100, (1 << 14) - 1 - (5000 + i / 100));
        if (!tile) {
            ++failures;
            QVERIFY2(tile.reason().contains("beschädigt") || tile.reason().contains("SQLite"),
                     qPrintable(tile.reason()));
        } else if (tile->has_value()) {
            QCOMPARE(tile->value().size(), Png.size());
        }
    }
    QVERIFY(failures > 0);
}

void TestMbTiles::tooLargeTile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gross.mbtiles");
    QVERIFY(make(path,
                 {"CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)",
                  "INSERT INTO tiles VALUES (0, 0, 0, ?1)"},
                 {QByteArray(MbTiles::Reader::MaxTileBytes + 10, 'x')}));
    auto reader = MbTiles::Reader::open(path);
    QVERIFY2(reader, qPrintable(reader.reason()));
    const auto tile = (*reader)->tile(0, 0, 0);
    QVERIFY(!tile);
    QVERIFY2(tile.reason().contains("zu groß"), qPrintable(tile.reason()));
}

void TestMbTiles::metadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // format, zooms, bounds as text
    QTest::newRow("jpeg") << "format"
                          << "JPEG"
                          << "jpg 0-22 -";
    QTest::newRow("zoom") << "maxzoom"
                          << "12"
                          << " 0-12 -";
    QTest::newRow("zoom that is none") << "maxzoom"
                                       << "zwölf"
                                       << " 0-22 -";
    QTest::newRow("zoom beyond") << "minzoom"
                                 << "99"
                                 << " 0-22 -";
    QTest::newRow("bounds") << "bounds"
                            << "5.8, 47.2, 15.1, 55.1"
                            << " 0-22 47.2,5.8,55.1,15.1";
    QTest::newRow("bounds reversed") << "bounds"
                                     << "15.1,55.1,5.8,47.2"
                                     << " 0-22 -";
    QTest::newRow("bounds beyond") << "bounds"
                                   << "-200,47,15,55"
                                   << " 0-22 -";
    QTest::newRow("bounds three") << "bounds"
                                  << "5.8,47.2,15.1"
                                  << " 0-22 -";
    QTest::newRow("bounds nan") << "bounds"
                                << "nan,47,15,55"
                                << " 0-22 -";
}

void TestMbTiles::metadata()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    const MbTiles::Metadata m = MbTiles::parseMetadata({{name, value}});
    const QString bounds = m.bounds ? QStringLiteral("%1,%2,%3,%4")
                                          .arg(m.bounds->south)
                                          .arg(m.bounds->west)
                                          .arg(m.bounds->north)
                                          .arg(m.bounds->east)
                                    : QStringLiteral("-");
    QCOMPARE(QStringLiteral("%1 %2-%3 %4").arg(m.format).arg(m.minZoom).arg(m.maxZoom).arg(bounds), shown);
    // Zooms given the wrong way round are taken the right way round.
    const MbTiles::Metadata swapped = MbTiles::parseMetadata({{"minzoom", "14"}, {"maxzoom", "3"}});
    QCOMPARE(swapped.minZoom, 3);
    QCOMPARE(swapped.maxZoom, 14);
}

void TestMbTiles::imageTypes()
{
    QCOMPARE(MbTiles::imageType(Png), QByteArray("image/png"));
    QCOMPARE(MbTiles::imageType(Jpeg), QByteArray("image/jpeg"));
    QCOMPARE(MbTiles::imageType(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16)), QByteArray("image/webp"));
    QCOMPARE(MbTiles::imageType("<svg/>"), QByteArray());
    QCOMPARE(MbTiles::imageType(QByteArray()), QByteArray());
}

// Files as other tools write them: rows in XYZ order said by "scheme",
// metadata without zooms or bounds (found from the tiles), vector tiles and
// formats the program cannot show (named, not opened).
void TestMbTiles::asOtherToolsWriteThem_data()
{
    QTest::addColumn<QStringList>("metadata"); // rows 'name', 'value'
    QTest::addColumn<bool>("xyzRows");         // the tiles stored with web-map rows
    QTest::addColumn<QString>("refused");      // a part of the reason; empty: opened
    QTest::newRow("TMS, all metadata") << QStringList(
        {"'format','png'", "'minzoom','12'", "'maxzoom','13'", "'bounds','6.5,49.3,6.8,49.5'"})
                                       << false << "";
    QTest::newRow("XYZ rows said by scheme") << QStringList({"'format','png'", "'scheme','xyz'"}) << true << "";
    QTest::newRow("no metadata at all") << QStringList() << false << "";
    QTest::newRow("vector tiles") << QStringList({"'format','pbf'"}) << false << "Vektorkacheln (pbf)";
    QTest::newRow("unknown format") << QStringList({"'format','tiff'"}) << false << "unbekannte Format \"tiff\"";
}

void TestMbTiles::asOtherToolsWriteThem()
{
    QFETCH(QStringList, metadata);
    QFETCH(bool, xyzRows);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("karte.mbtiles");
    // Two tiles at zoom 12 and one at zoom 13 over the Saarland: web-map
    // x 2122–2123, y 1400 at zoom 12.
    QStringList sql = {"CREATE TABLE metadata (name text, value text)",
                       "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)",
                       "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)"};
    for (const QString &row : metadata)
        sql.append(QStringLiteral("INSERT INTO metadata VALUES (%1)").arg(row));
    const auto row = [&](int z, int y) { return xyzRows ? y : (1 << z) - 1 - y; };
    sql.append(QStringLiteral("INSERT INTO tiles VALUES (12, 2122, %1, ?1)").arg(row(12, 1400)));
    sql.append(QStringLiteral("INSERT INTO tiles VALUES (12, 2123, %1, ?1)").arg(row(12, 1400)));
    sql.append(QStringLiteral("INSERT INTO tiles VALUES (13, 4245, %1, ?1)").arg(row(13, 2801)));
    QVERIFY(make(path, sql, {Png, Jpeg, Png}));
    const auto reader = MbTiles::Reader::open(path);
    if (!refused.isEmpty()) {
        QVERIFY(!reader);
        QVERIFY2(reader.reason().contains(refused), qPrintable(reader.reason()));
        return;
    }
    QVERIFY2(reader, qPrintable(reader.reason()));
    // The tiles where a web map asks for them.
    QCOMPARE((*reader)->tile(12, 2122, 1400)->value_or(QByteArray()), Png);
    QCOMPARE((*reader)->tile(12, 2123, 1400)->value_or(QByteArray()), Jpeg);
    QCOMPARE((*reader)->tile(13, 4245, 2801)->value_or(QByteArray()), Png);
    QVERIFY(!(*reader)->tile(12, 2122, 4095 - 1400)->has_value());
    // Zooms and area as given, else found from the tiles: the two tiles of
    // zoom 12 cover 6.50–6.68° E and 49.33–49.38° N.
    const MbTiles::Metadata &m = (*reader)->metadata();
    QCOMPARE(m.minZoom, 12);
    QCOMPARE(m.maxZoom, 13);
    QVERIFY(m.bounds);
    const auto middle = (*reader)->middle();
    QVERIFY(middle && m.bounds->contains(*middle));
    QVERIFY(m.bounds->contains({49.35, 6.6}));
    QVERIFY(!m.bounds->contains({50.5, 8.0}));
    QCOMPARE((*reader)->openingZoom(), 12);
}

// A file in write-ahead mode in a folder this user may not write to: read as
// one that does not change (SQLite could not make its shared-memory file).
// Runs as a normal user (as root every folder is writable).
void TestMbTiles::walFileInAReadOnlyFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wal.mbtiles");
    QVERIFY(plainFile(path));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QFile header(path);
    QVERIFY(header.open(QIODevice::ReadOnly));
    QCOMPARE(header.read(20).right(2), QByteArray("\x02\x02", 2));
    header.close();
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    struct Restore {
        QString path;
        ~Restore() { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } restore{dir.path()};
    if (::access(dir.path().toUtf8().constData(), W_OK) == 0)
        QSKIP("this user may write to any folder (root): runs as tst_mbtiles_user");
    const auto reader = MbTiles::Reader::open(path);
    QVERIFY2(reader, qPrintable(reader.reason()));
    QCOMPARE((*reader)->metadata().name, QStringLiteral("Saarland"));
    QCOMPARE((*reader)->tile(1, 0, 0)->value_or(QByteArray()), Png);
}

QTEST_GUILESS_MAIN(TestMbTiles)
#include "tst_mbtiles.moc"
