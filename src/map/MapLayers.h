#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

// The map types beyond the satellite image and the street map: the federal
// agency's topographic map TopPlusOpen, WMS layers the user names in the
// settings (a state's orthophotos as a base layer, a protected-area layer as
// an overlay), and an offline map file.
namespace MapLayers {

inline constexpr auto TopPlusCaption = "TopPlus";
inline constexpr auto OfflineCaption = "Offline";
// The agency's WMTS in the web map's grid.
inline constexpr auto TopPlusTemplate =
    "https://sgx.geodatenzentrum.de/wmts_topplus_open/tile/1.0.0/web/default/WEBMERCATOR/{z}/{y}/{x}.png";
inline constexpr auto TopPlusAgencyUrl = "https://www.bkg.bund.de";
inline constexpr auto TopPlusLicenceUrl = "https://www.govdata.de/dl-de/by-2-0";
inline constexpr auto TopPlusSourcesUrl =
    "https://sgx.geodatenzentrum.de/web_public/gdz/datenquellen/datenquellen_topplusopen.html";
// As the licence (Datenlizenz Deutschland – Namensnennung 2.0) asks, as HTML
// with links: "Kartendarstellung: © BKG (year) dl-de/by-2-0, Datenquellen".
QString topPlusAttribution(int year);

// "Satellit", "Karte", "TopPlus", "Offline": the map types of the program's
// own, whose captions a WMS layer cannot take.
QStringList builtInCaptions();

struct WmsLayer {
    QString caption;
    QString url;    // the GetMap base address, with the service's own items
    QString layers; // "dop20" or "a,b"
    QString attribution;
    bool overlay = false;

    bool operator==(const WmsLayer &) const = default;
};

inline constexpr int MaxWmsLayers = 9;

// The layers of keys WMS1Caption, WMS1Url, WMS1Layers, WMS1Attribution,
// WMS1Overlay … WMS9… as value(key) gives them; a layer that is none is left
// out and named in `problems` (German).
QList<WmsLayer> wmsLayersOf(const std::function<QString(const QString &key)> &value, QStringList *problems);

} // namespace MapLayers
