/*
 * Builds the HTML page shown in the map view, and the short scripts that are later run in it.
 * lines inserts the starting centre and the API host into the page, compose joins the lines with
 * CRLF, and bytesOf encodes a page as Windows-1252 with a CRLF after every line. The script
 * builders call functions that the page itself defines (clearMarkers, createMapMarker,
 * SetMapCenter, GetMapCenter) or functions of a window.nembra object. Each call to window.nembra
 * is guarded, so it does nothing on a page without that object.
 */
#include "MapDocument.h"

#include "TextFile.h"

namespace MapDocument {

// Lat and Long are inserted unquoted as script numbers at zoom 14, so they must be plain decimals.
// apiHost becomes part of the script URL.
QStringList lines(const QString &Lat, const QString &Long, const QString &apiHost)
{
    // The page reports clicks and the centre to external.newCoordinate and
    // external.NewCenterCoordinate, passing the first nine characters of each value; for example,
    // "49.451870123" is sent as "49.451870".
    return {
        QStringLiteral("<html>"),
        QStringLiteral("  <head>"),
        QStringLiteral("    <meta http-equiv=\"content-type\" content=\"text/html\"/>"),
        QStringLiteral("    <title>Google Maps JavaScript API Example</title>"),
        QStringLiteral("    <script src=\"http://") + apiHost
            + QStringLiteral("/maps?file=api&amp;v=2\" type=\"text/javascript\"></script>"),
        QStringLiteral("    <script type=\"text/javascript\">"),
        QString(),
        QStringLiteral("      var map;"),
        QStringLiteral("      var markersArray = [];"),
        QStringLiteral("    //<![CDATA["),
        QStringLiteral("    function SetMapCenter(lat, lng) {"),
        QStringLiteral("      var point = new GLatLng(parseFloat(lat),parseFloat(lng));"),
        QStringLiteral("      map.setCenter(point);"),
        QStringLiteral("      }"),
        QString(),
        QStringLiteral("    function GetMapCenter() {"),
        QStringLiteral("      var point = map.getCenter();"),
        QStringLiteral("            external.NewCenterCoordinate(point.y.toString().substring(0,9), "
                       "point.x.toString().substring(0,9));"),
        QStringLiteral("      }"),
        QString(),
        QStringLiteral("    function createMapMarker(lat, lng, html) {"),
        QStringLiteral("      var point = new GLatLng(parseFloat(lat),parseFloat(lng));"),
        QStringLiteral("      var marker = new GMarker(point);"),
        QStringLiteral("      map.addOverlay(marker);"),
        QStringLiteral("      markersArray.push(marker);"),
        QStringLiteral("      return marker;"),
        QStringLiteral("      }"),
        QString(),
        QStringLiteral("    function clearMarkers() {"),
        QStringLiteral("        //alert(\"Test\")"),
        QStringLiteral("        if (markersArray) {"),
        QStringLiteral("            for (i in markersArray) {"),
        QStringLiteral("               //alert(\"Test\")"),
        QStringLiteral("               map.removeOverlay(markersArray[i])"),
        QStringLiteral("               //markersArray[i].setMap(null);"),
        QStringLiteral("            }"),
        QStringLiteral("         }"),
        QStringLiteral("\t\t     markersArray = [];"),
        QStringLiteral("    }"),
        QString(),
        QStringLiteral("    function load(id, lat, lng, zoom) {"),
        QStringLiteral("      if (GBrowserIsCompatible()) {"),
        QStringLiteral("        map = new GMap2(document.getElementById(\"map\"), {draggableCursor:'crosshair', "
                       "draggingCursor: 'pointer'});"),
        QStringLiteral("        var point = new GLatLng(parseFloat(lat),parseFloat(lng));"),
        QStringLiteral("        map.setMapType(G_SATELLITE_MAP);"),
        QStringLiteral("        map.setCenter(new GLatLng(") + Lat + QStringLiteral(", ") + Long
            + QStringLiteral("), 14);"),
        QStringLiteral("        var customUI = map.getDefaultUI();"),
        QStringLiteral("        customUI.maptypes.hybrid = false;"),
        QStringLiteral("        map.setUI(customUI);"),
        QStringLiteral("        map.enableDoubleClickZoom();"),
        QStringLiteral("        map.enableContinuousZoom();"),
        QStringLiteral("        "),
        QStringLiteral("        "),
        QStringLiteral("        //map.addControl(new GLargeMapControl());"),
        QStringLiteral("        map.addControl(new GMapTypeControl());"),
        QStringLiteral("        map.addControl(new GScaleControl());"),
        QStringLiteral("        map.enableScrollWheelZoom();"),
        QStringLiteral("        //map.setCenter(new GLatLng(37.05173494, -122.03160858), 13);"),
        QStringLiteral("        GEvent.addListener(map, 'click',"),
        QStringLiteral("        function(overlay, point){"),
        QStringLiteral("          if (point){"),
        QStringLiteral("            external.newCoordinate(point.y.toString().substring(0,9), "
                       "point.x.toString().substring(0,9));"),
        QStringLiteral("            }"),
        QStringLiteral("          }"),
        QStringLiteral("        );"),
        QStringLiteral("      }"),
        QStringLiteral("    onError=\"alert('Bitte stellen sie ...')\""),
        QStringLiteral("    }"),
        QString(),
        QStringLiteral("    //]]>"),
        QStringLiteral("    </script>"),
        QStringLiteral("  </head>"),
        QString(),
        QStringLiteral("  <body onload=\"load()\" onunload=\"GUnload()\" style=\"margin:0\">"),
        QStringLiteral("    <div id=\"map\" style=\"width: 100%; height: 300px\"></div>"),
        QStringLiteral("  </body>"),
        QStringLiteral("</html>"),
    };
}

QString compose(const QString &Lat, const QString &Long, const QString &apiHost)
{
    // CRLF goes between lines only, so the last line has no line ending.
    return lines(Lat, Long, apiHost).join(QStringLiteral("\r\n"));
}

QByteArray bytesOf(const QString &HTMLCode)
{
    QString text;
    for (const QString &line : splitLines(HTMLCode))
        text += line + QStringLiteral("\r\n");
    return encodeText(text, TextEncoding::Windows1252);
}

QString clearMarkersScript()
{
    return QStringLiteral("clearMarkers();");
}

QString setMarkerScript(const QString &sLat, const QString &sLong)
{
    // The values are quoted because the page's createMapMarker reads them with parseFloat; that
    // function does not use its html argument.
    return QStringLiteral("createMapMarker(\"") + sLat + QStringLiteral("\", \"") + sLong
        + QStringLiteral("\", \"test\");");
}

QString setMapCenterScript(const QString &sLat, const QString &sLong)
{
    return QStringLiteral("SetMapCenter(\"") + sLat + QStringLiteral("\", \"") + sLong + QStringLiteral("\");");
}

QString getMapCenterScript()
{
    return QStringLiteral("GetMapCenter();");
}

QString resizeScript(int height)
{
    // The whole script is one line, and height is written into it as a bare number.
    return QStringLiteral("if (document) {   if (document.body) {     var m = document.getElementById(\"map\");     "
                          "if (typeof(m) != \"undefined\") {       m.style.height = ")
        + QString::number(height) + QStringLiteral("; ") + QStringLiteral("    } ") + QStringLiteral("  } ")
        + QStringLiteral("} ");
}

namespace {

QString degrees(double value)
{
    // Fixed notation with seven decimals keeps values near zero out of exponent form; for example,
    // 6.66071 becomes "6.6607100".
    return QString::number(value, 'f', 7);
}

QString cellList(const QList<MapGrid::GridCell> &cells)
{
    QStringList out;
    for (const MapGrid::GridCell &cell : cells) {
        // For example, a cell "A1" with four corners becomes ["A1",lat1,lng1,…,lat4,lng4], and the
        // cells are joined with commas.
        QString item = QStringLiteral("[\"%1\"").arg(cell.reference);
        for (const MapGrid::LatLng &c : cell.corners)
            item += u',' + degrees(c.lat) + u',' + degrees(c.lng);
        out << item + u']';
    }
    return out.join(u',');
}

} // namespace

QString gridScript(bool shown)
{
    return QStringLiteral("window.nembra && nembra.grid(%1);").arg(shown ? "true" : "false");
}

QString circleScript(const QString &lat, const QString &lng, int radiusMetres)
{
    // The two-argument arg replaces %1 and %2 in one pass, so a "%2" inside lat is not substituted
    // again; the next arg fills %3. lat and lng go in unquoted, as numbers.
    return QStringLiteral("window.nembra && nembra.circle(%1, %2, %3);").arg(lat, lng).arg(radiusMetres);
}

QString showCircleScript()
{
    return QStringLiteral("window.nembra && nembra.showCircle();");
}

QString outlineScript(const std::array<MapGrid::LatLng, 4> &cell)
{
    QStringList corners;
    for (const MapGrid::LatLng &c : cell)
        corners << QStringLiteral("[%1,%2]").arg(degrees(c.lat), degrees(c.lng));
    // The cell's four corners are passed as an array of [lat,lng] pairs.
    return QStringLiteral("window.nembra && nembra.outline([%1]);").arg(corners.join(u','));
}

QString centerScript(double lat, double lng, int zoom)
{
    // Unlike the nembra calls, this uses the page's map variable directly, so it only works after
    // the page's load has created the map.
    return QStringLiteral("map.setCenter(new GLatLng(%1, %2), %3);").arg(degrees(lat), degrees(lng)).arg(zoom);
}

QString fitBoxScript(double south, double west, double north, double east)
{
    // The box is passed in the order south, west, north, east.
    return QStringLiteral("window.nembra && nembra.fitBox(%1, %2, %3, %4);")
        .arg(degrees(south), degrees(west), degrees(north), degrees(east));
}

QString drawGridScript(const QList<MapGrid::GridCell> &sheets, const QList<MapGrid::GridCell> &cells, bool labels)
{
    // Sheets, cells and the labels flag go to the page as one object literal.
    return QStringLiteral("window.nembra && nembra.drawGrid({sheets:[%1],cells:[%2],labels:%3});")
        .arg(cellList(sheets), cellList(cells), labels ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace MapDocument
