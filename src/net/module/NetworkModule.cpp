#include <qt6keychain/keychain.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include "BoundedWait.h"
#include "KeychainStore.h"
#include "NetworkModule.h"

// The module's side: Qt's network library and the desktop's secret store,
// behind the functions the program asks for.
namespace {

// Polled this often for the user's "Abbrechen" while a request waits.
constexpr int CancelPollMs = 50;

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

HttpAnswer run(void *session, const HttpRequest &request)
{
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setTransferTimeout(request.timeoutMs);
    // Credentials go to the address the user gave, never to where a server
    // points; an answer that moved says so with its status.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.carriesCredentials() ? QNetworkRequest::ManualRedirectPolicy
                                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = request.verb == "GET"
        ? static_cast<QNetworkAccessManager *>(session)->get(out)
        : static_cast<QNetworkAccessManager *>(session)->sendCustomRequest(out, request.verb, request.body);

    const bool cancellable = bool(request.cancelled);
    BoundedWait wait(request.timeoutMs, cancellable ? BoundedWait::Input::Allowed : BoundedWait::Input::Excluded);
    wait.wakeOn(reply, &QNetworkReply::finished);
    if (cancellable)
        wait.pollEvery(CancelPollMs);
    bool cancelled = false;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        if (received > request.maxBodyBytes || total > request.maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    const bool finished = wait.until([&] {
        if (reply->isFinished())
            return true;
        cancelled = cancellable && request.cancelled();
        return cancelled;
    });
    if (!finished || cancelled)
        reply->abort();

    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.etag = reply->rawHeader("ETag");
    answer.body = reply->read(request.maxBodyBytes + 1);
    const QNetworkReply::NetworkError error = reply->error();
    if (cancelled)
        answer.failure = HttpAnswer::Failure::Cancelled;
    else if (tooLarge || answer.body.size() > request.maxBodyBytes)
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

bool tcpReachable(const QString &host, quint16 port, int timeoutMs)
{
    if (host.isEmpty() || host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive))
        return false;
    QTcpSocket socket;
    // The lookup runs in the background too, so the limit holds for both.
    BoundedWait wait(timeoutMs, BoundedWait::Input::Excluded);
    wait.wakeOn(&socket, &QTcpSocket::connected).wakeOn(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(host, port);
    wait.until([&socket] {
        return socket.state() == QAbstractSocket::ConnectedState
            || socket.error() != QAbstractSocket::UnknownSocketError;
    });
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return connected;
}

SecretStore *desktopSecretStore()
{
    static KeychainStore store;
    return &store;
}

} // namespace

extern "C" Q_DECL_EXPORT const NetworkModule *nembraNetworkModule()
{
    static const NetworkModule module{NetworkModule::Version, openSession,       closeSession, run,
                                      tcpReachable,           desktopSecretStore};
    return &module;
}
