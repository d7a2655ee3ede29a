/*
 * Builds the TopPlus source note and turns the numbered WMS keys into checked layer records.
 * wmsLayersOf reads each slot through the caller's lookup function, so it never opens a file
 * itself. It keeps a running list of taken captions, so each accepted layer has a caption no
 * built-in type or earlier layer has.
 */
#include "MapLayers.h"

#include <QRegularExpression>
#include <QUrl>

namespace MapLayers {

// Each arg fills the lowest-numbered placeholder left: the agency link takes %1, the year %2, and
// the two-argument call fills %3 and %4 with the licence and sources links.
QString topPlusAttribution(int year)
{
    // The agency's source note for its map (the year the tiles were
    // fetched), its licence and its page of data sources, each a link, and
    // short enough to stay whole beside the scale at the picker's size.
    return QStringLiteral("Kartendarstellung: © <a href=\"%1\" title=\"Bundesamt für Kartographie und Geodäsie\">"
                          "BKG</a> (%2) <a href=\"%3\" title=\"Datenlizenz Deutschland – Namensnennung – Version "
                          "2.0\">dl-de/by-2-0</a>, <a href=\"%4\">Datenquellen</a>")
        .arg(QLatin1String(TopPlusAgencyUrl))
        .arg(year)
        .arg(QLatin1String(TopPlusLicenceUrl), QLatin1String(TopPlusSourcesUrl));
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
        // A slot whose caption, address and layers are all empty is skipped without a problem; an
        // attribution or overlay flag alone does not make a layer.
        if (layer.caption.isEmpty() && layer.url.isEmpty() && layer.layers.isEmpty())
            continue;
        const QUrl url(layer.url, QUrl::StrictMode);
        QString why;
        // Only the first failing rule is named. Captions compare without case, so a WMS2Caption of
        // "karte" is refused because of the built-in "Karte".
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
        // Only accepted layers take their caption, so a later slot may reuse the caption of a
        // refused one.
        captions.append(layer.caption);
        layers.append(layer);
    }
    return layers;
}

} // namespace MapLayers
