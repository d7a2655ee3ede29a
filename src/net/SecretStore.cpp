#include "SecretStore.h"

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

SecretStore &DesktopSecretStore::store()
{
    static NoSecretStore none;
    if (!store_) {
        try {
            store_ = networkModule().desktopSecretStore();
        } catch (const NembraError &) {
            store_ = &none; // the password is then asked for each run
        }
    }
    return *store_;
}

std::optional<QString> DesktopSecretStore::read(const QString &key)
{
    return store().read(key);
}

bool DesktopSecretStore::write(const QString &key, const QString &secret)
{
    return store().write(key, secret);
}

void DesktopSecretStore::forget(const QString &key)
{
    store().forget(key);
}
