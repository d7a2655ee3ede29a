/*
 * Tells whether a TCP connection to host and port comes about within timeoutMs, through the
 * network module's socket calls; the socket is closed whatever the outcome.
 */
#include "Reachability.h"

#include "BoundedWait.h"
#include "NetworkModule.h"

bool tcpReachable(const QString &host, quint16 port, int timeoutMs)
{
    if (host.isEmpty() || host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive))
        return false;
    const NetworkModule &module = networkModule();
    QObject *socket = module.connectTcp(host, port);
    // The lookup runs in the background too, so the limit holds for both.
    BoundedWait wait(timeoutMs, BoundedWait::Input::Excluded);
    wait.wakeOn(socket, SIGNAL(connected())).wakeOn(socket, SIGNAL(errorOccurred(QAbstractSocket::SocketError)));
    wait.until([&] { return module.tcpState(socket) != 0; });
    // State 1 means connected; -1 (failed) and 0 (still pending when the limit ran out) both count
    // as unreachable.
    const bool connected = module.tcpState(socket) == 1;
    module.closeTcp(socket);
    return connected;
}
