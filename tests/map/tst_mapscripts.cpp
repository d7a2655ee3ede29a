#include <QTest>

#include "MapDocument.h"
#include "PickedCoordinate.h"

// The program's helper calls into the map page, as the picker runs them.
class TestMapScripts : public QObject {
    Q_OBJECT
private slots:
    void scripts_data();
    void scripts();
    void ltlnOfPoints_data();
    void ltlnOfPoints();
};

void TestMapScripts::scripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    using namespace MapDocument;
    const MapGrid::GridCell cell{"5408/13", {{{49.5, 6.5}, {49.5, 6.6}, {49.45, 6.6}, {49.45, 6.5}}}};
    QTest::newRow("grid on") << gridScript(true) << "window.nembra && nembra.grid(true);";
    QTest::newRow("grid off") << gridScript(false) << "window.nembra && nembra.grid(false);";
    QTest::newRow("circle") << circleScript("49.4518700", "6.6607189", 25)
                            << "window.nembra && nembra.circle(49.4518700, 6.6607189, 25);";
    QTest::newRow("show circle") << showCircleScript() << "window.nembra && nembra.showCircle();";
    QTest::newRow("outline") << outlineScript(cell.corners)
                             << "window.nembra && nembra.outline([[49.5000000,6.5000000],[49.5000000,6.6000000],"
                                "[49.4500000,6.6000000],[49.4500000,6.5000000]]);";
    QTest::newRow("fit box") << fitBoxScript(49.4, -6.5, 49.5, 6.75)
                             << "window.nembra && nembra.fitBox(49.4000000, -6.5000000, 49.5000000, 6.7500000);";
    QTest::newRow("grid of a view")
        << drawGridScript({cell}, {}, true)
        << "window.nembra && nembra.drawGrid({sheets:[[\"5408/13\",49.5000000,6.5000000,49.5000000,6.6000000,"
           "49.4500000,6.6000000,49.4500000,6.5000000]],cells:[],labels:true});";
    QTest::newRow("no grid") << drawGridScript({}, {}, false)
                             << "window.nembra && nembra.drawGrid({sheets:[],cells:[],labels:false});";
}

void TestMapScripts::scripts()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(script, expected);
}

// A point as numbers becomes the LTLN text once: the source's digits, at
// most five decimals of them, cut rather than rounded.
void TestMapScripts::ltlnOfPoints_data()
{
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("ltln");
    QTest::newRow("page's digits, cut at five") << "49.451870"
                                                << "6.6607189"
                                                << "49,45187N;6,66071E";
    QTest::newRow("fewer digits stay fewer") << "49.46"
                                             << "6.67"
                                             << "49,46N;6,67E";
    QTest::newRow("south and west") << "-12.500000"
                                    << "-45.250000"
                                    << "12,50000S;45,25000W";
    QTest::newRow("nines are not rounded up") << "49.999999"
                                              << "6.0000099"
                                              << "49,99999N;6,00000E";
    QTest::newRow("whole degrees") << "49"
                                   << "7"
                                   << "49,N;7,E";
}

void TestMapScripts::ltlnOfPoints()
{
    QFETCH(QString, lat);
    QFETCH(QString, lng);
    QFETCH(QString, ltln);
    const auto plain = plainPoint(lat, lng);
    QVERIFY(plain);
    const WgsPoint point = wgsPoint(*plain);
    QCOMPARE(point.lat, lat.toDouble());
    QCOMPARE(ltlnText(point), ltln);
    // As the text was converted before points were numbers.
    QCOMPARE(ltlnText(point), pickedCoordinateToLtln(lat + ", " + lng));
}

QTEST_APPLESS_MAIN(TestMapScripts)
#include "tst_mapscripts.moc"
