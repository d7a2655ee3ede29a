// The WMS layers of the settings: what makes a layer, and what is left out
// and named.
#include <QHash>
#include <QTest>

#include "MapLayers.h"

using MapLayers::WmsLayer;
using Keys = QHash<QString, QString>;

class TestMapLayers : public QObject {
    Q_OBJECT
private slots:
    void layers_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QStringList>("captions"); // the layers taken
        QTest::addColumn<int>("problems");
        const QHash<QString, QString> dop = {{"WMS1Caption", "DOP Saarland"},
                                             {"WMS1Url", "https://geoportal.saarland.de/freewms/dop?map=dop"},
                                             {"WMS1Layers", "sl_dop20"},
                                             {"WMS1Attribution", "© GeoBasis DE/LVGL-SL (2024)"}};
        QTest::newRow("none") << QHash<QString, QString>() << QStringList() << 0;
        QTest::newRow("one base layer") << dop << QStringList({"DOP Saarland"}) << 0;
        QHash<QString, QString> two = dop;
        two.insert({{"WMS3Caption", "Schutzgebiete"},
                    {"WMS3Url", "https://geodienste.bfn.de/ogc/wms/schutzgebiet"},
                    {"WMS3Layers", "Naturschutzgebiete,FFH_Gebiete"},
                    {"WMS3Overlay", "1"}});
        QTest::newRow("a gap between") << two << QStringList({"DOP Saarland", "Schutzgebiete"}) << 0;
        for (const auto &[key, value, why] :
             {std::tuple{"WMS1Url", "ftp://geoportal.saarland.de/dop", "scheme"},
              std::tuple{"WMS1Url", "https://user:pw@geoportal.saarland.de/dop", "user"},
              std::tuple{"WMS1Url", "https://geoportal.saarland.de/dop#x", "fragment"},
              std::tuple{"WMS1Layers", "", "no layers"}, std::tuple{"WMS1Layers", "dop 20", "blank in a layer"},
              std::tuple{"WMS1Layers", "a&b=c", "query in a layer"}, std::tuple{"WMS1Caption", "Karte", "built-in"},
              std::tuple{"WMS1Caption", "", "no caption"}}) {
            QHash<QString, QString> bad = dop;
            bad.insert(key, value);
            QTest::newRow(why) << bad << QStringList() << 1;
        }
        QHash<QString, QString> twice = dop;
        twice.insert({{"WMS2Caption", "dop saarland"}, {"WMS2Url", "https://x.de/wms"}, {"WMS2Layers", "a"}});
        QTest::newRow("caption twice") << twice << QStringList({"DOP Saarland"}) << 1;
    }
    void layers()
    {
        QFETCH(Keys, keys);
        QFETCH(QStringList, captions);
        QFETCH(int, problems);
        QStringList said;
        const QList<WmsLayer> found = MapLayers::wmsLayersOf([&keys](const QString &key) { return keys.value(key); },
                                                             &said);
        QStringList taken;
        for (const WmsLayer &layer : found)
            taken.append(layer.caption);
        QCOMPARE(taken, captions);
        QCOMPARE(said.size(), problems);
        if (captions.size() == 2)
            QVERIFY(found[1].overlay && !found[0].overlay);
    }
    void attribution()
    {
        // The agency's note with the licence, each part a link.
        const QString credit = MapLayers::topPlusAttribution(2026);
        QVERIFY(credit.startsWith(QStringLiteral("Kartendarstellung: © <a href=\"https://www.bkg.bund.de\"")));
        QVERIFY(credit.contains(QStringLiteral("(2026) <a href=\"https://www.govdata.de/dl-de/by-2-0\"")));
        QVERIFY(credit.contains(QStringLiteral(">dl-de/by-2-0</a>, <a href=\"%1\">Datenquellen</a>")
                                    .arg(QLatin1String(MapLayers::TopPlusSourcesUrl))));
    }
};

QTEST_GUILESS_MAIN(TestMapLayers)
#include "tst_maplayers.moc"
