#pragma once

#include <QString>

#include "HttpRequest.h"

class SecretStore;

// What the program reaches outside itself with (Qt's network library, the
// desktop's secret store) lies in a module of its own, loaded when it is
// first needed rather than at the program's start. These are its functions;
// the module and the program are built together, so one version is known.
struct NetworkModule {
    static constexpr int Version = 1;
    int version = Version;
    void *(*openSession)() = nullptr;
    void (*closeSession)(void *session) = nullptr;
    HttpAnswer (*run)(void *session, const HttpRequest &request) = nullptr;
    bool (*tcpReachable)(const QString &host, quint16 port, int timeoutMs) = nullptr;
    SecretStore *(*desktopSecretStore)() = nullptr;
};

inline constexpr char NetworkModuleFile[] = "libnembra-netz.so";
inline constexpr char NetworkModuleEntry[] = "nembraNetworkModule";

// The module, loaded at the first call; throws NembraError, in German, when
// it is not installed or not this program's.
const NetworkModule &networkModule();
