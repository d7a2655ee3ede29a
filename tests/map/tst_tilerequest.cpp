// Which requests of the map page are tiles: only a GET of a layer template's
// own shape, with coordinates in range.
#include <QTest>

#include "TileRequest.h"

class TestTileRequest : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("tileTemplate");
        QTest::addColumn<bool>("tile");
        const QString osm = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
        const QString esri = QStringLiteral(
            "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}");
        QTest::newRow("a tile") << QByteArray("GET") << "https://tile.openstreetmap.org/14/8499/5610.png" << osm
                                << true;
        QTest::newRow("zoom 0") << QByteArray("GET") << "https://tile.openstreetmap.org/0/0/0.png" << osm << true;
        QTest::newRow("y before x") << QByteArray(
            "GET") << "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/2/3/1"
                                    << esri << true;
        QTest::newRow("host in capitals")
            << QByteArray("GET") << "https://TILE.openstreetmap.org/1/1/1.png" << osm << true;
        QTest::newRow("explicit default port")
            << QByteArray("GET") << "https://tile.openstreetmap.org:443/1/1/1.png" << osm << true;
        QTest::newRow("data in the path")
            << QByteArray("GET") << "https://tile.openstreetmap.org/EXFIL/Merzig.png" << osm << false;
        QTest::newRow("extra segment") << QByteArray("GET") << "https://tile.openstreetmap.org/1/1/1/1.png" << osm
                                       << false;
        QTest::newRow("POST") << QByteArray("POST") << "https://tile.openstreetmap.org/1/1/1.png" << osm << false;
        QTest::newRow("HEAD") << QByteArray("HEAD") << "https://tile.openstreetmap.org/1/1/1.png" << osm << false;
        QTest::newRow("query") << QByteArray("GET") << "https://tile.openstreetmap.org/1/1/1.png?d=Merzig" << osm
                               << false;
        QTest::newRow("empty query") << QByteArray("GET") << "https://tile.openstreetmap.org/1/1/1.png?" << osm
                                     << false;
        QTest::newRow("user name") << QByteArray("GET") << "https://Merzig@tile.openstreetmap.org/1/1/1.png" << osm
                                   << false;
        QTest::newRow("x out of range") << QByteArray("GET") << "https://tile.openstreetmap.org/2/4/0.png" << osm
                                        << false;
        QTest::newRow("y out of range") << QByteArray("GET") << "https://tile.openstreetmap.org/2/0/4.png" << osm
                                        << false;
        QTest::newRow("zoom beyond the layer")
            << QByteArray("GET") << "https://tile.openstreetmap.org/20/0/0.png" << osm << false;
        QTest::newRow("leading zero") << QByteArray("GET") << "https://tile.openstreetmap.org/01/0/0.png" << osm
                                      << false;
        QTest::newRow("huge number") << QByteArray("GET")
                                     << "https://tile.openstreetmap.org/1/99999999999999999999/0.png" << osm << false;
        QTest::newRow("negative") << QByteArray("GET") << "https://tile.openstreetmap.org/1/-1/0.png" << osm << false;
        QTest::newRow("other host") << QByteArray("GET") << "https://a.tile.openstreetmap.org/1/1/1.png" << osm
                                    << false;
        QTest::newRow("other port") << QByteArray("GET") << "https://tile.openstreetmap.org:8443/1/1/1.png" << osm
                                    << false;
        QTest::newRow("http for https") << QByteArray("GET") << "http://tile.openstreetmap.org/1/1/1.png" << osm
                                        << false;
        QTest::newRow("encoded slash") << QByteArray("GET") << "https://tile.openstreetmap.org/1/1%2F1/1.png" << osm
                                       << false;
        QTest::newRow("template without y") << QByteArray("GET") << "https://tile.openstreetmap.org/1/1.png"
                                            << QStringLiteral("https://tile.openstreetmap.org/{z}/{x}.png") << false;
    }

    void table()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(QString, tileTemplate);
        QFETCH(bool, tile);
        QCOMPARE(isTileRequest(method, QUrl(url), tileTemplate, 19), tile);
    }

    // A WMS layer's GetMap as the map page asks for it (Leaflet's WMS layer:
    // lower-case keys, the box last), and what else could reach its server.
    void wms_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("query"); // after the base address
        QTest::addColumn<bool>("tile");
        const QString head = QStringLiteral("service=WMS&request=GetMap&layers=dop20&styles=&format=image%2Fjpeg"
                                            "&transparent=false&version=1.1.1&width=256&height=256&srs=EPSG%3A3857");
        // Zoom 14, x 8499, y 5610 (Saarland).
        const double size = 2 * 20037508.342789244 / 16384;
        const QString box = QStringLiteral("&bbox=%1,%2,%3,%4")
                                .arg(-20037508.342789244 + 8499 * size, 0, 'g', 17)
                                .arg(20037508.342789244 - 5611 * size, 0, 'g', 17)
                                .arg(-20037508.342789244 + 8500 * size, 0, 'g', 17)
                                .arg(20037508.342789244 - 5610 * size, 0, 'g', 17);
        QTest::newRow("a tile") << QByteArray("GET") << "?map=dop&" + head + box << true;
        QTest::newRow("upper-case keys, 1.3.0 with CRS")
            << QByteArray("GET")
            << "?map=dop&SERVICE=WMS&REQUEST=GetMap&LAYERS=dop20&STYLES=&FORMAT=image/png&TRANSPARENT=true"
               "&VERSION=1.3.0&WIDTH=256&HEIGHT=256&CRS=EPSG:3857"
                + box.toUpper()
            << true;
        QTest::newRow("the whole world") << QByteArray("GET")
                                         << "?map=dop&" + head
                + "&bbox=-20037508.342789244,-20037508.342789244,20037508.342789244,20037508.342789244"
                                         << true;
        QTest::newRow("without the base's own item") << QByteArray("GET") << "?" + head + box << false;
        QTest::newRow("another layer") << QByteArray("GET")
                                       << "?map=dop&" + QString(head).replace("dop20", "alkis") + box << false;
        QTest::newRow("a key more") << QByteArray("GET") << "?map=dop&" + head + box + "&exfil=Merzig" << false;
        QTest::newRow("a key twice") << QByteArray("GET") << "?map=dop&" + head + "&styles=" + box << false;
        QTest::newRow("data in styles") << QByteArray("GET")
                                        << "?map=dop&" + QString(head).replace("styles=", "styles=Merzig") + box
                                        << false;
        QTest::newRow("GetFeatureInfo") << QByteArray("GET")
                                        << "?map=dop&" + QString(head).replace("GetMap", "GetFeatureInfo") + box
                                        << false;
        QTest::newRow("bigger image") << QByteArray("GET")
                                      << "?map=dop&" + QString(head).replace("width=256", "width=4096") + box << false;
        QTest::newRow("another projection")
            << QByteArray("GET") << "?map=dop&" + QString(head).replace("3857", "4326") + box << false;
        QTest::newRow("a box off the grid")
            << QByteArray("GET") << "?map=dop&" + head + "&bbox=747000,6340000,749445.9,6342445.9" << false;
        QTest::newRow("digits carrying data")
            << QByteArray("GET") << "?map=dop&" + head + "&bbox=0.1234567891234,0,1,1" << false;
        QTest::newRow("POST") << QByteArray("POST") << "?map=dop&" + head + box << false;
    }
    void wms()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, query);
        QFETCH(bool, tile);
        const QString base = QStringLiteral("https://geoportal.example.de/wms/dop?map=dop");
        QCOMPARE(isWmsTileRequest(method, QUrl("https://geoportal.example.de/wms/dop" + query), base, "dop20", 19),
                 tile);
        QVERIFY(!isWmsTileRequest(method, QUrl("https://other.example.de/wms/dop" + query), base, "dop20", 19));
        QVERIFY(!isWmsTileRequest(method, QUrl("https://geoportal.example.de/wms/other" + query), base, "dop20", 19));
    }
};

QTEST_GUILESS_MAIN(TestTileRequest)
#include "tst_tilerequest.moc"
