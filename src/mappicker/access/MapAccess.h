#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "Ping5.h"

// Whether the map may open: one ICMP echo to a public host and, when no echo
// can be sent or none comes back, a TCP connection to the host of the start
// map type's tiles, within the same limit. A failed check says so in a
// warning of its own. The map picker runs it before it shows the map.
class MapAccess : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultPingHost = "www.google.com";
    static constexpr std::uint16_t PingTimeout = 2000;
    static constexpr auto DefaultTileHost = "server.arcgisonline.com";
    static constexpr quint16 DefaultTilePort = 443;

    explicit MapAccess(QObject *parent = nullptr);

    void setPingHost(const QString &host) { pingHost_ = host; }
    const QString &pingHost() const { return pingHost_; }
    void setTileProbe(const QString &host, quint16 port)
    {
        tileHost_ = host;
        tilePort_ = port;
    }

    // "SyncPing": the check now, false with the warning when there is no
    // connection. "AsyncPing": a probe in the background, each numbered by
    // RefID, warning when it fails. Any other mode does nothing.
    bool PingHostname(const QString &Hostname, const QString &PingMode);
    void PingCallback(TAsyncPingResult Result);
    int RefID() const { return RefID_; }

    // The check before the map opens, against the ping host.
    bool mayOpen() { return PingHostname(pingHost_, QStringLiteral("SyncPing")); }
    // The same check without its warning: whether there is a connection.
    bool connected();

private:
    bool reachable(const QByteArray &host);
    int RefID_ = 1;
    QString pingHost_ = QString::fromLatin1(DefaultPingHost);
    QString tileHost_ = QString::fromLatin1(DefaultTileHost);
    quint16 tilePort_ = DefaultTilePort;
};
