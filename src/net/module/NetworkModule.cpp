/*
 * Implements the network module's entry points, gathered into the table that nembraNetworkModule
 * returns: HTTP on a QNetworkAccessManager, TCP probes on a QTcpSocket and secret-store jobs on
 * QtKeychain. Each operation comes in steps: a start returns the live object, a done check is
 * polled while the caller waits, and a finish (or closeTcp) reads the outcome and frees the
 * object, so each start needs exactly one of them. Dynamic properties on the objects carry the
 * too-large and done flags between the steps.
 */
#include <qt6keychain/keychain.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include "NetworkModule.h"

// The module's side: Qt's network library and the desktop's secret store.
// It starts and ends each operation; the core waits in between.
namespace {

const char *const TooLarge = "nembraTooLarge";
const char *const Done = "nembraDone";
const QString KeychainService = QStringLiteral("Nembra");

bool isSocketLevel(QNetworkReply::NetworkError error)
{
    // Connection, time-out and proxy failures, as opposed to answers.
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError)
        || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError);
}

void *openSession()
{
    return new QNetworkAccessManager;
}

void closeSession(void *session)
{
    delete static_cast<QNetworkAccessManager *>(session);
}

QObject *startRequest(void *session, const HttpRequest &request)
{
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    // Ends a transfer when no data moves for that long; finishRequest reads the resulting error as
    // TimedOut.
    out.setTransferTimeout(request.timeoutMs);
    // Credentials go to the address the user gave, never to where a server
    // points; an answer that moved says so with its status.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.carriesCredentials() ? QNetworkRequest::ManualRedirectPolicy
                                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
    auto *manager = static_cast<QNetworkAccessManager *>(session);
    // GET goes without a body; every other verb is sent as a custom request carrying request.body.
    QNetworkReply *reply = request.verb == "GET" ? manager->get(out)
                                                 : manager->sendCustomRequest(out, request.verb, request.body);
    // An answer beyond the cap is cut off as it comes, not read whole.
    const qint64 cap = request.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        // total is the announced length, or -1 when unknown, so an announced oversize stops the
        // transfer before the body comes; received catches the rest. The property tells
        // finishRequest that the abort came from the cap.
        if (received > cap || total > cap) {
            reply->setProperty(TooLarge, true);
            reply->abort();
        }
    });
    return reply;
}

bool requestFinished(QObject *reply)
{
    return static_cast<QNetworkReply *>(reply)->isFinished();
}

HttpAnswer finishRequest(QObject *object, const HttpRequest &request, bool finished, bool cancelled)
{
    auto *reply = static_cast<QNetworkReply *>(object);
    // A reply still running when the wait ended, or one the user cancelled, is aborted first, so
    // that what is read below no longer changes.
    if (!finished || cancelled)
        reply->abort();
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.etag = reply->rawHeader("ETag");
    // One byte beyond the cap is read so that an overlong body shows: with a 16 MiB cap, 16 MiB +
    // 1 bytes means TooLarge.
    answer.body = reply->read(request.maxBodyBytes + 1);
    const QNetworkReply::NetworkError error = reply->error();
    // The order decides the kind: cancel comes before size, size before time-out, and a move
    // before a connection failure. An HTTP error such as 404 without a socket error sets no
    // failure.
    if (cancelled)
        answer.failure = HttpAnswer::Failure::Cancelled;
    else if (reply->property(TooLarge).toBool() || answer.body.size() > request.maxBodyBytes)
        answer.failure = HttpAnswer::Failure::TooLarge;
    else if (!finished || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        answer.failure = HttpAnswer::Failure::TimedOut; // a redirect followed to a silent server included
    else if ((answer.status >= 300 && answer.status < 400) || error == QNetworkReply::InsecureRedirectError
             || error == QNetworkReply::TooManyRedirectsError) {
        answer.failure = HttpAnswer::Failure::Moved;
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        answer.location = reply->url().resolved(target).toString();
    } else if (answer.status == 0 || (isSocketLevel(error) && answer.status < 400))
        answer.failure = HttpAnswer::Failure::Connection;
    if (!answer.answered())
        answer.body.clear();
    reply->deleteLater();
    return answer;
}

QObject *connectTcp(const QString &host, quint16 port)
{
    auto *socket = new QTcpSocket;
    socket->connectToHost(host, port);
    return socket;
}

int tcpState(QObject *object)
{
    const auto *socket = static_cast<QTcpSocket *>(object);
    if (socket->state() == QAbstractSocket::ConnectedState)
        return 1;
    // 0 while still connecting; any error set on the socket makes it -1.
    return socket->error() != QAbstractSocket::UnknownSocketError ? -1 : 0;
}

void closeTcp(QObject *object)
{
    auto *socket = static_cast<QTcpSocket *>(object);
    socket->abort();
    delete socket;
}

QObject *startSecretJob(SecretJob kind, const QString &key, const QString &secret)
{
    QKeychain::Job *job = nullptr;
    switch (kind) {
    case SecretJob::Read:
        job = new QKeychain::ReadPasswordJob(KeychainService);
        break;
    case SecretJob::Write: {
        auto *write = new QKeychain::WritePasswordJob(KeychainService);
        write->setTextData(secret);
        // Never a file instead of the store.
        write->setInsecureFallback(false);
        job = write;
        break;
    }
    case SecretJob::Forget:
        job = new QKeychain::DeletePasswordJob(KeychainService);
        break;
    }
    // finishSecretJob frees the job, so QtKeychain must not delete it when it finishes.
    job->setAutoDelete(false);
    job->setKey(key);
    // The finished signal becomes a property, which secretJobDone polls.
    QObject::connect(job, &QKeychain::Job::finished, job, [job] { job->setProperty(Done, true); });
    job->start();
    return job;
}

bool secretJobDone(QObject *job)
{
    return job->property(Done).toBool();
}

std::optional<QString> finishSecretJob(QObject *object, bool finished)
{
    auto *job = static_cast<QKeychain::Job *>(object);
    std::optional<QString> outcome;
    // Success gives the password for a read and an empty string for a write or delete; failure or
    // time-out gives nothing.
    if (finished && job->error() == QKeychain::NoError) {
        const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job);
        outcome = read ? read->textData() : QString();
    }
    // A store that did not answer may still: the job goes once it is back
    // in the event loop.
    if (finished)
        delete job;
    else
        job->deleteLater();
    return outcome;
}

} // namespace

extern "C" Q_DECL_EXPORT const NetworkModule *nembraNetworkModule()
{
    // Filled in NetworkModule's field order, with Version first; as a function-local static, the
    // same table is returned on every call.
    static const NetworkModule module{
        NetworkModule::Version, openSession,    closeSession, startRequest, requestFinished,
        finishRequest,          connectTcp,     tcpState,     closeTcp,     startSecretJob,
        secretJobDone,          finishSecretJob};
    return &module;
}
