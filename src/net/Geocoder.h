#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

// Places found by name, from Nominatim (OpenStreetMap's search):
// "/search?q=…&format=jsonv2&countrycodes=…&accept-language=de&limit=10".
// Its usage policy is kept here: at most one request a second, a User-Agent
// naming the program, every answer kept for the rest of the run, and a
// search only when the user asks for one.
struct GeocoderService {
    static constexpr auto DefaultHost = "nominatim.openstreetmap.org";
    static constexpr auto Countries = "de,at,ch,lu,fr,be,nl,dk,pl,cz";
    static constexpr int MaxPlaces = 10;
    static constexpr qint64 MaxBodyBytes = 1024 * 1024;
    QString host = QString::fromLatin1(DefaultHost);
    // Tests talk plain HTTP to a server on this machine.
    QString scheme = QStringLiteral("https");
    QString userAgent = QStringLiteral("Nembra");
    // The whole search; without an answer by then it has failed.
    int timeoutMs = 10000;
    // Between two requests of the program.
    int intervalMs = 1000;
};

struct Place {
    QString name; // the place's own name, German where OpenStreetMap has it
    QString kind; // what it is, German ("Stadt", "Naturschutzgebiet")
    QString area; // where it lies: the rest of its full name
    double lat = 0, lng = 0;
    double south = 0, west = 0, north = 0, east = 0;
};

struct PlaceSearch {
    enum class Failure {
        None,
        Connection, // no answer: refused, broken
        TimedOut,
        Http,    // an HTTP error status
        Unknown, // an answer that is no list of places
    };
    Failure failure = Failure::None;
    QList<Place> places;
    QString message; // German: why nothing came, or that nothing was found
    bool fromCache = false;
};

QString geocoderUrl(const QString &query, const GeocoderService &service);
// The answer body: a JSON list of places; at most MaxPlaces, each with a
// position on the globe and a bounding box around it. Entries without them
// are left out; a body that is no list is Unknown.
PlaceSearch parseGeocoderBody(const QByteArray &body);
// The German word for OpenStreetMap's kind of a place.
QString placeKind(const QString &category, const QString &type, const QString &addressType = {});

// The program's one place search: its clock for the request interval and its
// cache of answers live as long as it does.
class Geocoder {
public:
    explicit Geocoder(GeocoderService service = {});
    GeocoderService &service() { return service_; }

    // The places of a query (blanks at its ends and letter case do not make
    // it another query). Waits for the interval since the last request, then
    // at most the time-out; the GUI keeps painting meanwhile.
    PlaceSearch search(const QString &query);
    // How many requests went out.
    int requests() const { return requests_; }

private:
    GeocoderService service_;
    QElapsedTimer lastRequest_;
    QHash<QString, PlaceSearch> cache_;
    int requests_ = 0;
};
