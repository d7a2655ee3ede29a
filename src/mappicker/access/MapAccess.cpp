#include "MapAccess.h"

#include <QPointer>

#include "ErrorGuard.h"
#include "Messages.h"
#include "Reachability.h"
#include "TextFile.h"

namespace {
const char *const NoConnection = "Sie haben vermutlich keine Verbindung mit dem Internet\n\rDer Koordinatenpicker "
                                 "verwendet Google Maps. \n\rDamit er ohne Fehlermeldungen funktioniert, müssen Sie "
                                 "\n\rzuerst eine Verbindung herstellen";
} // namespace

MapAccess::MapAccess(QObject *parent)
    : QObject(parent)
{
}

bool MapAccess::PingHostname(const QString &Hostname, const QString &PingMode)
{
    bool result = true;
    const QByteArray host = encodeText(Hostname, TextEncoding::Windows1252);
    if (PingMode == QLatin1String("SyncPing") && !reachable(host)) {
        messages().show(Messages::Kind::Warning, QString::fromUtf8(NoConnection));
        result = false;
    }
    if (PingMode == QLatin1String("AsyncPing")) {
        QPointer<MapAccess> self(this);
        const bool started = AsyncPingHost(RefID_, host, PingTimeout, [self](const TAsyncPingResult &r) {
            if (self)
                guarded([&] { self->PingCallback(r); });
        });
        if (started)
            ++RefID_;
        else
            messages().show(Messages::Kind::Warning, QString::fromUtf8(NoConnection));
    }
    return result;
}

bool MapAccess::reachable(const QByteArray &host)
{
    const std::int32_t rtt = PingHost(host, PingTimeout);
    // No permission to ping, or ping filtered: the web may work all the same.
    return !((rtt == -1 || rtt == -2) && !tcpReachable(tileHost_, tilePort_, PingTimeout));
}

bool MapAccess::connected()
{
    return reachable(encodeText(pingHost_, TextEncoding::Windows1252));
}

void MapAccess::PingCallback(TAsyncPingResult Result)
{
    if (Result.RTT == -1 || Result.RTT == -2)
        messages().show(Messages::Kind::Warning, QString::fromUtf8(NoConnection));
}
