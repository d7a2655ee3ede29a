#include "HttpRequest.h"

#include "BoundedWait.h"
#include "NetworkModule.h"

namespace {

// Polled this often for the user's "Abbrechen" while a request waits.
constexpr int CancelPollMs = 50;

} // namespace

HttpSession::HttpSession() = default;

HttpSession::~HttpSession()
{
    if (session_)
        networkModule().closeSession(session_);
}

HttpAnswer HttpSession::run(const HttpRequest &request)
{
    const NetworkModule &module = networkModule();
    if (!session_)
        session_ = module.openSession();
    QObject *reply = module.startRequest(session_, request);
    const bool cancellable = bool(request.cancelled);
    BoundedWait wait(request.timeoutMs, cancellable ? BoundedWait::Input::Allowed : BoundedWait::Input::Excluded);
    wait.wakeOn(reply, SIGNAL(finished()));
    if (cancellable)
        wait.pollEvery(CancelPollMs);
    bool cancelled = false;
    const bool finished = wait.until([&] {
        if (module.requestFinished(reply))
            return true;
        cancelled = cancellable && request.cancelled();
        return cancelled;
    });
    return module.finishRequest(reply, request, finished, cancelled);
}

HttpAnswer boundedRequest(const HttpRequest &request)
{
    HttpSession session;
    return session.run(request);
}
