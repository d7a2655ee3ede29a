#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "IndiciaSample.h"

namespace Ui {
class TPortalDialog;
class TPortalLogin;
} // namespace Ui
class QComboBox;
class WarehouseClient;

// "Portal einrichten": the warehouse's address, website and user number
// and, after "Verbinden", its surveys by title, the survey's attributes by
// caption and its sample methods by term, each chosen from a list; where
// nothing was listed, what is stored stays. OK once the settings can reach
// a warehouse.
class TPortalDialog : public QDialog {
    Q_OBJECT
public:
    TPortalDialog(const Indicia::PortalSettings &settings, QWidget *parent = nullptr);
    ~TPortalDialog() override;

    Indicia::PortalSettings settings() const;
    // The password that connected; empty when none did.
    QString password() const { return connectedPassword_; }
    // "Sippen zuordnen…": given a client of the dialog's portal (signed in
    // once connected).
    void setTaxaHandler(std::function<void(WarehouseClient &)> handler) { taxaHandler_ = std::move(handler); }
    void accept() override;

private:
    void connectToPortal();
    void loadSurvey();
    Indicia::PortalSettings signIn() const;

    Ui::TPortalDialog *m_ui;
    Indicia::PortalSettings initial_;
    std::unique_ptr<WarehouseClient> client_;
    QString connectedPassword_;
    std::function<void(WarehouseClient &)> taxaHandler_;
    QList<QComboBox *> methods_;
};

// "Anmeldung beim Portal": the password, shown as dots, never stored here.
class TPortalLogin : public QDialog {
    Q_OBJECT
public:
    TPortalLogin(const QString &note, QWidget *parent = nullptr);
    ~TPortalLogin() override;

    QString password() const;

private:
    Ui::TPortalLogin *m_ui;
};
