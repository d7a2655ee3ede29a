#include "WarehouseClient.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "BoundedWait.h"

WarehouseClient::WarehouseClient(Indicia::PortalSettings settings, QString secret, int timeoutMs)
    : settings_(std::move(settings))
    , secret_(std::move(secret))
    , timeoutMs_(timeoutMs)
{
    // A warehouse that moved says so with its status; its answer is not
    // followed elsewhere with the password.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpAnswer WarehouseClient::get(const QString &resource)
{
    return run("GET", resource, {}, {});
}

HttpAnswer WarehouseClient::send(const QByteArray &verb, const QString &resource, const QJsonObject &body,
                                 const QByteArray &ifMatch)
{
    return run(verb, resource, QJsonDocument(body).toJson(QJsonDocument::Compact), ifMatch);
}

HttpAnswer WarehouseClient::run(const QByteArray &verb, const QString &resource, const QByteArray &body,
                                const QByteArray &ifMatch)
{
    ++requests_;
    QNetworkRequest request(QUrl(Indicia::resourceUrl(settings_, resource)));
    request.setRawHeader("Authorization", Indicia::authorization(settings_, secret_));
    if (verb != "GET")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!ifMatch.isEmpty())
        request.setRawHeader("If-Match", ifMatch);
    request.setTransferTimeout(timeoutMs_);
    QNetworkReply *reply = verb == "GET" ? manager_.get(request) : manager_.sendCustomRequest(request, verb, body);
    BoundedWait wait(timeoutMs_, cancelled_ ? BoundedWait::Input::Allowed : BoundedWait::Input::Excluded);
    wait.wakeOn(reply, &QNetworkReply::finished);
    if (cancelled_)
        wait.pollEvery(50);
    bool cancelled = false;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        if (received > MaxBodyBytes || total > MaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    const bool finished = wait.until([&] {
        if (reply->isFinished())
            return true;
        cancelled = cancelled_ && cancelled_();
        return cancelled;
    });
    if (!finished || cancelled)
        reply->abort();
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.etag = reply->rawHeader("ETag");
    answer.body = reply->read(MaxBodyBytes + 1);
    const QNetworkReply::NetworkError error = reply->error();
    const QUrl moved = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (cancelled)
        answer.failure = HttpAnswer::Failure::Cancelled;
    else if (tooLarge || answer.body.size() > MaxBodyBytes)
        answer.failure = HttpAnswer::Failure::TooLarge;
    else if (answer.status >= 300 && answer.status < 400) {
        // Never followed with the password: the user sets the new address.
        answer.failure = HttpAnswer::Failure::Moved;
        answer.location = reply->url().resolved(moved).toString();
    } else if (!finished || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        answer.failure = HttpAnswer::Failure::TimedOut;
    else if (answer.status == 0)
        answer.failure = HttpAnswer::Failure::Connection;
    reply->deleteLater();
    return answer;
}

QString HttpAnswer::message(int timeoutMs) const
{
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::TimedOut:
        return QStringLiteral("keine Antwort des Portals innerhalb von %1 Sekunden").arg(timeoutMs / 1000);
    case Failure::TooLarge:
        return QStringLiteral("Die Antwort des Portals ist zu groß.");
    case Failure::Moved: {
        // Only the address, never what a server put around it.
        const QUrl url(location);
        const QString shown = url.isValid() && !url.host().isEmpty()
            ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().left(200)
            : QStringLiteral("(keine)");
        return QStringLiteral("Das Portal ist umgezogen: Es verweist auf %1. Bitte die Adresse unter \"Portal "
                              "einrichten…\" prüfen.")
            .arg(shown);
    }
    case Failure::Cancelled:
        return QStringLiteral("abgebrochen");
    case Failure::Connection:
        break;
    }
    return QStringLiteral("keine Verbindung zum Portal");
}

QString taxonSearchResource(const QString &name, int taxonListId, bool searchAuthors)
{
    QStringList words;
    for (const QString &word : name.simplified().split(u' ', Qt::SkipEmptyParts))
        words.append(QString::fromLatin1(QUrl::toPercentEncoding(word)));
    return QStringLiteral("taxa/search?searchQuery=%1&taxon_list_id=%2%3")
        .arg(words.join(u'+'))
        .arg(taxonListId)
        .arg(searchAuthors ? QStringLiteral("&searchAuthors=true") : QString());
}
