#pragma once

#include "SecretStore.h"

// The desktop's secret store (GNOME Keyring, KWallet) through QtKeychain;
// each call within a time limit, so a store that does not answer counts as
// none.
class KeychainStore : public SecretStore {
public:
    static constexpr int LimitMs = 10000;
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    void forget(const QString &key) override;
};
