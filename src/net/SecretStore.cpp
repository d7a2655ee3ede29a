#include "SecretStore.h"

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
