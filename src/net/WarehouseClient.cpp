/*
 * Turns calls on warehouse resources into HttpRequests run on the one session; each carries the
 * Authorization header, the time limit, the body cap and the cancel check. failureText gives the
 * German reason for an answer that failed, and taxonSearchResource builds the search path.
 */
#include "WarehouseClient.h"

#include <QJsonDocument>
#include <QUrl>

WarehouseClient::WarehouseClient(Indicia::PortalSettings settings, QString secret, int timeoutMs)
    : settings_(std::move(settings))
    , secret_(std::move(secret))
    , timeoutMs_(timeoutMs)
{
}

HttpAnswer WarehouseClient::get(const QString &resource)
{
    return run("GET", resource, {}, {});
}

HttpAnswer WarehouseClient::send(const QByteArray &verb, const QString &resource, const QJsonObject &body,
                                 const QByteArray &ifMatch)
{
    // The object goes as compact JSON; the verb is passed on unchanged, so the caller chooses POST
    // or PUT.
    return run(verb, resource, QJsonDocument(body).toJson(QJsonDocument::Compact), ifMatch);
}

HttpAnswer WarehouseClient::run(const QByteArray &verb, const QString &resource, const QByteArray &body,
                                const QByteArray &ifMatch)
{
    HttpRequest request;
    request.verb = verb;
    request.url = QUrl(Indicia::resourceUrl(settings_, resource));
    // With the password: a warehouse that moved says so with its status, and
    // is never followed elsewhere.
    request.headers.append({"Authorization", Indicia::authorization(settings_, secret_)});
    // Only non-GET requests carry a body, so only they name its type.
    if (verb != "GET")
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (!ifMatch.isEmpty())
        request.headers.append({"If-Match", ifMatch});
    request.body = body;
    request.timeoutMs = timeoutMs_;
    request.maxBodyBytes = MaxBodyBytes;
    request.cancelled = cancelled_;
    return session_.run(request);
}

QString WarehouseClient::failureText(const HttpAnswer &answer) const
{
    switch (answer.failure) {
    case HttpAnswer::Failure::None:
        return QString();
    case HttpAnswer::Failure::TimedOut:
        // Whole seconds, rounded down: the default of 30000 ms reads as 30.
        return QStringLiteral("keine Antwort des Portals innerhalb von %1 Sekunden").arg(timeoutMs_ / 1000);
    case HttpAnswer::Failure::TooLarge:
        return QStringLiteral("Die Antwort des Portals ist zu groß.");
    case HttpAnswer::Failure::Moved: {
        // Only the address, never what a server put around it.
        const QUrl url(answer.location);
        // Only a valid URL with a host is shown, without user info, query and fragment, and cut to
        // 200 characters; anything else appears as "(keine)".
        const QString shown = url.isValid() && !url.host().isEmpty()
            ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().left(200)
            : QStringLiteral("(keine)");
        return QStringLiteral("Das Portal ist umgezogen: Es verweist auf %1. Bitte die Adresse unter \"Portal "
                              "einrichten…\" prüfen.")
            .arg(shown);
    }
    case HttpAnswer::Failure::Cancelled:
        return QStringLiteral("abgebrochen");
    case HttpAnswer::Failure::Connection:
        // Connection leaves the switch, so it shares the closing text with any value not listed.
        break;
    }
    return QStringLiteral("keine Verbindung zum Portal");
}

QString taxonSearchResource(const QString &name, int taxonListId, bool searchAuthors)
{
    QStringList words;
    // simplified() trims and collapses whitespace, so "  Quercus   robur " yields two words; each
    // is percent-encoded, and "+" then stands for the blanks between them.
    for (const QString &word : name.simplified().split(u' ', Qt::SkipEmptyParts))
        words.append(QString::fromLatin1(QUrl::toPercentEncoding(word)));
    return QStringLiteral("taxa/search?searchQuery=%1&taxon_list_id=%2%3")
        .arg(words.join(u'+'))
        .arg(taxonListId)
        .arg(searchAuthors ? QStringLiteral("&searchAuthors=true") : QString());
}
