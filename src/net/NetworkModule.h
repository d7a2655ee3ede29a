#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "HttpRequest.h"

// What the program reaches outside itself with (Qt's network library, the
// desktop's secret store) lies in a module of its own, loaded when it is
// first needed rather than at the program's start. These are its functions;
// the module and the program are built together, so one version is known.
// The module starts and ends each operation; the waits in between are the
// core's own (one bounded wait), on the signals named beside each start.
enum class SecretJob {
    Read,
    Write,
    Forget
};

struct NetworkModule {
    static constexpr int Version = 2;
    int version = Version;
    void *(*openSession)() = nullptr;
    void (*closeSession)(void *session) = nullptr;
    // A request under way (its signal "finished()"), whether it ended, and
    // its answer once it ended, ran out of time or was cancelled; the reply
    // is gone after finishRequest.
    QObject *(*startRequest)(void *session, const HttpRequest &request) = nullptr;
    bool (*requestFinished)(QObject *reply) = nullptr;
    HttpAnswer (*finishRequest)(QObject *reply, const HttpRequest &request, bool finished, bool cancelled) = nullptr;
    // A TCP connection being made (signals "connected()" and
    // "errorOccurred(QAbstractSocket::SocketError)"): 1 made, -1 failed, 0
    // still trying; closeTcp ends and deletes it.
    QObject *(*connectTcp)(const QString &host, quint16 port) = nullptr;
    int (*tcpState)(QObject *socket) = nullptr;
    void (*closeTcp)(QObject *socket) = nullptr;
    // A job of the desktop's secret store (signal
    // "finished(QKeychain::Job*)"), whether it ended, and its outcome: the
    // password read, an empty text for a job done, nothing when it failed
    // or did not end; the job is gone after finishSecretJob.
    QObject *(*startSecretJob)(SecretJob job, const QString &key, const QString &secret) = nullptr;
    bool (*secretJobDone)(QObject *job) = nullptr;
    std::optional<QString> (*finishSecretJob)(QObject *job, bool finished) = nullptr;
};

inline constexpr char NetworkModuleFile[] = "libnembra-netz.so";
inline constexpr char NetworkModuleEntry[] = "nembraNetworkModule";

// The module, loaded at the first call; throws NembraError, in German, when
// it is not installed or not this program's.
const NetworkModule &networkModule();
