// Finding the place: the TK25 cells of a full map view (1280 × 1024 pixels
// at each zoom from 9 to 16, what the picker sends the page to draw), and one
// place search answered by a server on this machine, the cached one beside it.
// Run: build/bin/bench_places
#include <benchmark/benchmark.h>

#include <cmath>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include "BenchMain.h"
#include "Geocoder.h"
#include "MapGrid.h"

namespace {

// The view around Merzig as a web map shows it at a zoom.
MapGrid::Bounds fullView(int zoom)
{
    const double degreesPerPixel = 360.0 / (256.0 * std::pow(2.0, zoom));
    const double lat = 49.4432, lng = 6.6372;
    const double halfWidth = 640 * degreesPerPixel, halfHeight = 512 * degreesPerPixel * std::cos(lat * M_PI / 180);
    return {lat - halfHeight, lng - halfWidth, lat + halfHeight, lng + halfWidth};
}

void gridOfAFullView(benchmark::State &state)
{
    const int zoom = int(state.range(0));
    const MapGrid::Notation notation = MapGrid::Notation::QQQ;
    const int level = MapGrid::levelForZoom(zoom, notation);
    qsizetype drawn = 0;
    for (auto _ : state) {
        const auto sheets = MapGrid::cellsIn(fullView(zoom), 0, notation, 600);
        const auto cells = level >= 1 ? MapGrid::cellsIn(fullView(zoom), level, notation, 600) : std::nullopt;
        // The text the page gets, as the picker writes it.
        QString text;
        for (const auto *list : {&sheets, &cells})
            for (const MapGrid::GridCell &cell : list->value_or(QList<MapGrid::GridCell>())) {
                text += cell.reference;
                for (const MapGrid::LatLng &c : cell.corners)
                    text += QStringLiteral(",%1,%2").arg(c.lat, 0, 'f', 7).arg(c.lng, 0, 'f', 7);
            }
        drawn = sheets.value_or(QList<MapGrid::GridCell>()).size() + cells.value_or(QList<MapGrid::GridCell>()).size();
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["cells"] = double(drawn);
}
BENCHMARK(gridOfAFullView)->DenseRange(9, 16)->Unit(benchmark::kMillisecond);

// A loopback server with a fixed answer of ten places.
class PlaceServer : public QObject {
public:
    PlaceServer()
    {
        QByteArray places = "[";
        for (int i = 0; i < 10; ++i)
            places += QByteArray(i ? "," : "")
                + R"({"lat":"49.44","lon":"6.63","addresstype":"town","name":"Merzig","display_name":"Merzig, Saarland",)"
                  R"("boundingbox":["49.39","49.49","6.53","6.72"]})";
        body_ = places + "]";
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QByteArray body_;
};

void placeSearchRoundTrip(benchmark::State &state)
{
    PlaceServer server;
    GeocoderService service;
    service.host = server.host();
    service.scheme = QStringLiteral("http");
    service.intervalMs = 0; // the measure is the round trip, not the service's pause
    Geocoder geocoder(service);
    int n = 0;
    for (auto _ : state) {
        const PlaceSearch found = geocoder.search(QStringLiteral("Merzig %1").arg(n++));
        if (found.places.size() != 10)
            state.SkipWithError("no answer");
    }
}
BENCHMARK(placeSearchRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50);

void placeSearchKept(benchmark::State &state)
{
    PlaceServer server;
    GeocoderService service;
    service.host = server.host();
    service.scheme = QStringLiteral("http");
    Geocoder geocoder(service);
    geocoder.search(QStringLiteral("Merzig"));
    for (auto _ : state)
        benchmark::DoNotOptimize(geocoder.search(QStringLiteral("Merzig")).places.size());
}
BENCHMARK(placeSearchKept)->Unit(benchmark::kMicrosecond);

} // namespace

NEMBRA_BENCHMARK_MAIN(QCoreApplication)
