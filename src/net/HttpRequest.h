#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTP request of the program, bounded: one time limit for the whole
// exchange (redirects and a trickling server included), a cap on the answer's
// size, an end at once when the user cancels. A request that carries
// credentials never follows a redirect; the others follow one only to an
// address at least as safe.
struct HttpRequest {
    QByteArray verb = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 30000;
    qint64 maxBodyBytes = 1024 * 1024;
    // Asked while the request waits; user input is taken meanwhile (so that a
    // progress dialog's "Abbrechen" is pressed at all). True ends it.
    std::function<bool()> cancelled;

    bool carriesCredentials() const
    {
        if (!url.userInfo().isEmpty())
            return true;
        for (const auto &header : headers)
            if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0
                || header.first.compare("Cookie", Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// What came back, and when nothing usable did, why.
struct HttpAnswer {
    enum class Failure {
        None,       // an HTTP answer, whatever its status
        Connection, // refused, broken, no route, no name
        TimedOut,
        TooLarge,
        Moved,     // a redirect that was not followed (location)
        Cancelled, // the user ended the request
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray etag;
    QByteArray body;
    QString location; // where a redirect points

    bool answered() const { return failure == Failure::None; }
};

// Requests one after the other over kept connections (a portal's run), or
// one alone (boundedRequest).
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession &) = delete;
    HttpSession &operator=(const HttpSession &) = delete;

    HttpAnswer run(const HttpRequest &request);

private:
    void *session_ = nullptr; // the network module's, opened at the first request
};

HttpAnswer boundedRequest(const HttpRequest &request);
