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
    BoundedWait wait(timeoutMs_, BoundedWait::Input::Excluded);
    wait.wakeOn(reply, &QNetworkReply::finished);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        if (received > MaxBodyBytes || total > MaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    const bool finished = wait.until([reply] { return reply->isFinished(); });
    if (!finished)
        reply->abort();
    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.etag = reply->rawHeader("ETag");
    answer.body = reply->read(MaxBodyBytes + 1);
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (tooLarge || answer.body.size() > MaxBodyBytes)
        answer.failure = HttpAnswer::Failure::TooLarge;
    else if (!finished || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        answer.failure = HttpAnswer::Failure::TimedOut;
    else if (answer.status == 0)
        answer.failure = HttpAnswer::Failure::Connection;
    return answer;
}

QString taxonSearchResource(const QString &name, int taxonListId)
{
    QStringList words;
    for (const QString &word : name.simplified().split(u' ', Qt::SkipEmptyParts))
        words.append(QString::fromLatin1(QUrl::toPercentEncoding(word)));
    return QStringLiteral("taxa/search?searchQuery=%1&taxon_list_id=%2").arg(words.join(u'+')).arg(taxonListId);
}
