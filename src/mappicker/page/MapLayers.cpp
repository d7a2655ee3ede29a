#include "MapLayers.h"

#include <QRegularExpression>
#include <QUrl>

namespace MapLayers {

QString topPlusAttribution(int year)
{
    return QStringLiteral("© Bundesamt für Kartographie und Geodäsie (%1), Datenquellen: "
                          "https://sg.geodatenzentrum.de/web_public/gdz/datenquellen/Datenquellen_TopPlusOpen.html")
        .arg(year);
}

QStringList builtInCaptions()
{
    return {QStringLiteral("Satellit"), QStringLiteral("Karte"), QLatin1String(TopPlusCaption),
            QLatin1String(OfflineCaption)};
}

QList<WmsLayer> wmsLayersOf(const std::function<QString(const QString &key)> &value, QStringList *problems)
{
    static const QRegularExpression layerNames(QStringLiteral("^[A-Za-z0-9_.:-]+(,[A-Za-z0-9_.:-]+)*$"));
    QList<WmsLayer> layers;
    QStringList captions = builtInCaptions();
    for (int i = 1; i <= MaxWmsLayers; ++i) {
        const QString prefix = QStringLiteral("WMS%1").arg(i);
        WmsLayer layer;
        layer.caption = value(prefix + QStringLiteral("Caption")).simplified();
        layer.url = value(prefix + QStringLiteral("Url")).trimmed();
        layer.layers = value(prefix + QStringLiteral("Layers")).trimmed();
        layer.attribution = value(prefix + QStringLiteral("Attribution")).simplified();
        layer.overlay = value(prefix + QStringLiteral("Overlay")).trimmed() == u"1";
        if (layer.caption.isEmpty() && layer.url.isEmpty() && layer.layers.isEmpty())
            continue;
        const QUrl url(layer.url, QUrl::StrictMode);
        QString why;
        if (layer.caption.isEmpty() || layer.caption.size() > 40)
            why = QStringLiteral("die Beschriftung fehlt oder ist länger als 40 Zeichen");
        else if (captions.contains(layer.caption, Qt::CaseInsensitive))
            why = QStringLiteral("die Beschriftung \"%1\" ist schon vergeben").arg(layer.caption);
        else if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()
                 || url.hasFragment() || !url.userInfo().isEmpty())
            why = QStringLiteral("die Adresse ist keine http- oder https-Adresse");
        else if (!layerNames.match(layer.layers).hasMatch() || layer.layers.size() > 200)
            why = QStringLiteral("die Ebenen fehlen oder sind keine Namen (Buchstaben, Ziffern, _ . : -)");
        else if (layer.attribution.size() > 300)
            why = QStringLiteral("der Quellenvermerk ist länger als 300 Zeichen");
        if (!why.isEmpty()) {
            if (problems)
                problems->append(QStringLiteral("WMS-Ebene %1 (%2): %3").arg(i).arg(prefix, why));
            continue;
        }
        captions.append(layer.caption);
        layers.append(layer);
    }
    return layers;
}

} // namespace MapLayers
