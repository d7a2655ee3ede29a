#include <QTest>

#include "MapDocument.h"

// The program's helper calls into the map page, as the picker runs them.
class TestMapScripts : public QObject {
    Q_OBJECT
private slots:
    void scripts_data();
    void scripts();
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

QTEST_APPLESS_MAIN(TestMapScripts)
#include "tst_mapscripts.moc"
