#include "HttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "BoundedWait.h"

namespace {

// Polled this often for the user's "Abbrechen" while a request waits.
constexpr int CancelPollMs = 50;

bool isSocketLevel(QNetworkReply::NetworkError error)
{
    // Connection, time-out and proxy failures, as opposed to answers.
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError)
        || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError);
}

} // namespace

bool HttpRequest::carriesCredentials() const
{
    if (!url.userInfo().isEmpty())
        return true;
    for (const auto &header : headers)
        if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0
            || header.first.compare("Cookie", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct HttpSession::Connections {
    QNetworkAccessManager manager;
};

HttpSession::HttpSession()
    : connections_(std::make_unique<Connections>())
{
}

HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::run(const HttpRequest &request)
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
        ? connections_->manager.get(out)
        : connections_->manager.sendCustomRequest(out, request.verb, request.body);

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

HttpAnswer boundedRequest(const HttpRequest &request)
{
    HttpSession session;
    return session.run(request);
}
