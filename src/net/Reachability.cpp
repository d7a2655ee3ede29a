#include "Reachability.h"

#include "NetworkModule.h"

bool tcpReachable(const QString &host, quint16 port, int timeoutMs)
{
    return networkModule().tcpReachable(host, port, timeoutMs);
}
