#include "SecretStore.h"

#include "BoundedWait.h"
#include "NembraError.h"
#include "NetworkModule.h"

namespace {

SecretStore *installed = nullptr;

} // namespace

SecretStore &secretStore()
{
    static NoSecretStore none;
    return installed ? *installed : none;
}

void setSecretStore(SecretStore *store)
{
    installed = store;
}

namespace {

std::optional<QString> runJob(SecretJob kind, const QString &key, const QString &secret = QString())
{
    const NetworkModule *module = nullptr;
    // A NembraError while loading the module counts as no store: read gives nothing, and write
    // gives false.
    try {
        module = &networkModule();
    } catch (const NembraError &) {
        return std::nullopt; // the password is then asked for each run
    }
    QObject *job = module->startSecretJob(kind, key, secret);
    BoundedWait wait(DesktopSecretStore::LimitMs, BoundedWait::Input::Excluded);
    wait.wakeOn(job, SIGNAL(finished(QKeychain::Job *)));
    const bool finished = wait.until([&] { return module->secretJobDone(job); });
    return module->finishSecretJob(job, finished);
}

} // namespace

std::optional<QString> DesktopSecretStore::read(const QString &key)
{
    return runJob(SecretJob::Read, key);
}

bool DesktopSecretStore::write(const QString &key, const QString &secret)
{
    // A finished write yields an empty string rather than nothing, so has_value() is its success.
    return runJob(SecretJob::Write, key, secret).has_value();
}

void DesktopSecretStore::forget(const QString &key)
{
    (void)runJob(SecretJob::Forget, key);
}
