/*
 * Reaches the desktop's secret store through QtKeychain directly. Each call builds a job on the
 * stack under the service name "Nembra" and hands it to finish, which waits at most LimitMs.
 */
#include "KeychainStore.h"

#include <qt6keychain/keychain.h>

#include "BoundedWait.h"

namespace {

const QString Service = QStringLiteral("Nembra");

bool finish(QKeychain::Job &job)
{
    // The job is a stack object destroyed on return, so it must not delete itself.
    job.setAutoDelete(false);
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    BoundedWait wait(KeychainStore::LimitMs, BoundedWait::Input::Excluded);
    wait.wakeOn(&job, &QKeychain::Job::finished);
    // True only when the job finished in time and without a keychain error.
    return wait.until([&done] { return done; }) && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> KeychainStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (!finish(job))
        return std::nullopt;
    return job.textData();
}

bool KeychainStore::write(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(secret);
    // Never a file instead of the store.
    job.setInsecureFallback(false);
    return finish(job);
}

void KeychainStore::forget(const QString &key)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    (void)finish(job);
}
