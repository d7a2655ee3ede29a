// The place of a record as Darwin Core says it, over every notation of the
// form, against the program's own grid cells and PROJ.
#include <cmath>

#include <QRegularExpression>

#include <QTest>

#include "DarwinCorePlace.h"
#include "MapGrid.h"

using MapGrid::Notation;

class TestDarwinCorePlace : public QObject {
    Q_OBJECT
private slots:
    void points_data();
    void points();
    void cells_data();
    void cells();
    void geodesics();
    void refused_data();
    void refused();
};

void TestDarwinCorePlace::points_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("uncertainty");
    QTest::addColumn<QString>("srs");
    QTest::newRow("LTLN as it stands") << "49,45187N;6,66071E"
                                       << "LTLN"
                                       << "25" << 49.45187 << 6.66071 << 25 << "EPSG:4326";
    QTest::newRow("LTLN south-west, no radius") << "33,5S;70,25W"
                                                << "LTLN"
                                                << "" << -33.5 << -70.25 << 0 << "EPSG:4326";
    // Gauss-Krüger of points near each strip's meridian, made by the grid's
    // own conversion: the export gives the point back.
    const double points[][2] = {{50.1, 6.2}, {51.3, 9.4}, {48.2, 11.6}, {53.5, 14.1}};
    for (int strip = 2; strip <= 5; ++strip) {
        const MapGrid::LatLng p{points[strip - 2][0], points[strip - 2][1]};
        const auto text = MapGrid::gaussKrueger(p, strip);
        QVERIFY(text);
        QTest::addRow("GKr%d", strip) << *text << QStringLiteral("GKr%1").arg(strip) << "10" << p.lat << p.lng << 10
                                      << QStringLiteral("EPSG:%1").arg(31464 + strip);
    }
}

void TestDarwinCorePlace::points()
{
    QFETCH(QString, reference);
    QFETCH(QString, system);
    QFETCH(QString, radius);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, uncertainty);
    QFETCH(QString, srs);
    const auto place = DarwinCore::placeOf(reference, system, radius);
    QVERIFY(place);
    QVERIFY2(qAbs(place->latitude - latitude) < 1e-6, qPrintable(QString::number(place->latitude, 'f', 8)));
    QVERIFY2(qAbs(place->longitude - longitude) < 1e-6, qPrintable(QString::number(place->longitude, 'f', 8)));
    QCOMPARE(place->uncertaintyMetres, uncertainty);
    QCOMPARE(place->verbatimSRS, srs);
    QCOMPARE(place->verbatimCoordinates, reference);
    QVERIFY(place->footprintWKT.isEmpty());
}

void TestDarwinCorePlace::cells_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("radius");
    for (const char *reference : {"5408", "5408/1", "5408/13", "5408/132", "1808/444", "8443/211"})
        QTest::addRow("QQQ %s", reference) << reference << "QQQ"
                                           << "";
    for (const char *reference : {"5408/2", "5408/235", "5706/415"})
        QTest::addRow("QYX %s", reference) << reference << "QYX"
                                           << "";
    QTest::newRow("a radius larger than the cell") << "5408/132"
                                                   << "QQQ"
                                                   << "5000";
}

void TestDarwinCorePlace::cells()
{
    QFETCH(QString, reference);
    QFETCH(QString, system);
    QFETCH(QString, radius);
    const Notation notation = system == "QQQ" ? Notation::QQQ : Notation::QYX;
    const auto place = DarwinCore::placeOf(reference, system, radius);
    QVERIFY(place);
    // The point lies in the cell, by the program's own grid.
    const auto cell = MapGrid::cellOf({place->latitude, place->longitude}, notation);
    QVERIFY(cell);
    QVERIFY2(cell->startsWith(reference), qPrintable(*cell));
    QCOMPARE(MapGrid::metresOutside({place->latitude, place->longitude}, reference, notation), 0.0);
    // At least the distance on the ellipsoid to the farthest corner (never
    // less than the sphere's half diagonal), or the record's larger radius.
    const auto corners = MapGrid::cellCorners(reference, notation);
    double farthest = 0;
    for (const MapGrid::LatLng &corner : *corners)
        farthest = qMax(farthest, MapGrid::geodesicMetres({place->latitude, place->longitude}, corner));
    QVERIFY(place->uncertaintyMetres >= farthest);
    QVERIFY(place->uncertaintyMetres >= *MapGrid::halfDiagonalMetres(reference, notation));
    QCOMPARE(place->uncertaintyMetres, qMax(int(std::ceil(farthest)), radius.toInt()));
    // The outline is the cell's corners, closed.
    static const QRegularExpression pair(QStringLiteral("(-?[0-9]+\\.[0-9]{7}) (-?[0-9]+\\.[0-9]{7})"));
    QVERIFY2(place->footprintWKT.startsWith("POLYGON (("), qPrintable(place->footprintWKT));
    QList<MapGrid::LatLng> ring;
    for (auto m = pair.globalMatch(place->footprintWKT); m.hasNext();) {
        const auto match = m.next();
        ring.append({match.captured(2).toDouble(), match.captured(1).toDouble()});
    }
    QCOMPARE(ring.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(qAbs(ring[i].lat - (*corners)[i % 4].lat) < 1e-7);
        QVERIFY(qAbs(ring[i].lng - (*corners)[i % 4].lng) < 1e-7);
    }
    QCOMPARE(place->verbatimSRS, QStringLiteral("EPSG:4314"));
}

// The ellipsoid's distances against those PROJ's own geodesic tool gives for
// the same points ("geod +ellps=WGS84 -I +units=m"), and the sheet whose
// farthest corner a sphere put 17 m too near.
void TestDarwinCorePlace::geodesics()
{
    const struct {
        MapGrid::LatLng a, b;
        double metres;
    } known[] = {
        {{50.0, 8.0}, {50.0, 8.1}, 7169.575},  // along a parallel
        {{50.0, 8.0}, {50.1, 8.0}, 11123.003}, // along a meridian
        {{49.45187, 6.66071}, {54.3, 13.2}, 702099.890},
    };
    for (const auto &k : known)
        QVERIFY2(qAbs(MapGrid::geodesicMetres(k.a, k.b) - k.metres) < 0.01,
                 qPrintable(QString::number(MapGrid::geodesicMetres(k.a, k.b), 'f', 3)));
    QCOMPARE(MapGrid::geodesicMetres({50.0, 8.0}, {50.0, 8.0}), 0.0);
    const int sheet = DarwinCore::placeOf("5208", "QQQ", QString())->uncertaintyMetres;
    QVERIFY2(sheet >= 8096 && sheet <= 8097, qPrintable(QString::number(sheet)));
}

void TestDarwinCorePlace::refused_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("system");
    QTest::newRow("no LTLN") << "abc"
                             << "LTLN";
    QTest::newRow("strip 6") << "6512345;5412345"
                             << "GKr6";
    QTest::newRow("no cell") << "5408/5"
                             << "QQQ";
    QTest::newRow("unknown system") << "5408"
                                    << "UTM";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDarwinCorePlace::refused()
{
    QFETCH(QString, reference);
    QFETCH(QString, system);
    QVERIFY(!DarwinCore::placeOf(reference, system, QString()));
}

QTEST_GUILESS_MAIN(TestDarwinCorePlace)
#include "tst_darwincoreplace.moc"
