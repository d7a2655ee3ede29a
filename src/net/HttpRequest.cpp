#include "HttpRequest.h"

#include "NetworkModule.h"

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
    return module.run(session_, request);
}

HttpAnswer boundedRequest(const HttpRequest &request)
{
    HttpSession session;
    return session.run(request);
}
