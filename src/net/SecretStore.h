#pragma once

#include <optional>

#include <QHash>
#include <QString>

// Where the program keeps a password between runs: the desktop's secret
// store, installed by the application. Never a file of the program's.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when none is kept or the store cannot be reached.
    virtual std::optional<QString> read(const QString &key) = 0;
    // False when the store cannot keep it.
    virtual bool write(const QString &key, const QString &secret) = 0;
    virtual void forget(const QString &key) = 0;
};

// Keeps nothing: where no secret store runs, the password is asked once a
// run and kept in memory only (by the caller).
class NoSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    void forget(const QString &) override { }
};

// The desktop's secret store (GNOME Keyring, KWallet) through QtKeychain in
// the network module, which is loaded at the first password asked for; each
// call within a time limit, so a store that does not answer, or a module that
// cannot be loaded, counts as none.
class DesktopSecretStore : public SecretStore {
public:
    static constexpr int LimitMs = 10000;
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    void forget(const QString &key) override;
};

// The installed store; NoSecretStore unless something else was installed.
SecretStore &secretStore();
// Installs store (not owned); nullptr restores NoSecretStore.
void setSecretStore(SecretStore *store);
