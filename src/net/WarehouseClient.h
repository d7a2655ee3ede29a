#pragma once

#include <functional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "HttpRequest.h"

#include "PortalAccount.h"

// HTTP to a recording portal's warehouse: one request at a time, each within
// its time limit, the answer's status, ETag and body as they came. The
// password lives in this object only, for as long as it does.
class WarehouseClient {
public:
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

    WarehouseClient(Indicia::PortalSettings settings, QString secret, int timeoutMs = 30000);

    // resource with its query, below the REST base ("taxa/search?…").
    HttpAnswer get(const QString &resource);
    // POST or PUT of a JSON body; ifMatch is sent when not empty.
    HttpAnswer send(const QByteArray &verb, const QString &resource, const QJsonObject &body,
                    const QByteArray &ifMatch = {});

    const Indicia::PortalSettings &settings() const { return settings_; }
    int timeoutMs() const { return timeoutMs_; }
    // Asked while a request waits (user input is taken meanwhile, so that a
    // progress dialog's "Abbrechen" is pressed at all); true ends it at once.
    void setCancelled(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // Why there is no answer, German.
    QString failureText(const HttpAnswer &answer) const;

private:
    HttpAnswer run(const QByteArray &verb, const QString &resource, const QByteArray &body, const QByteArray &ifMatch);

    Indicia::PortalSettings settings_;
    QString secret_;
    int timeoutMs_;
    std::function<bool()> cancelled_;
    HttpSession session_; // one, so the connection is kept between requests
};

// "taxa/search?searchQuery=Quercus+robur&taxon_list_id=1": the query's words
// joined by "+", every other character percent-encoded as UTF-8; with
// "&searchAuthors=true" the authorities are searched too.
QString taxonSearchResource(const QString &name, int taxonListId, bool searchAuthors = false);
