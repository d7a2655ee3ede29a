#pragma once

#include <QDialog>

#include "IndiciaSample.h"

namespace Ui {
class TPortalDialog;
class TPortalLogin;
} // namespace Ui

// "Portal einrichten": the warehouse's address and the numbers its
// operator gives; OK once they can reach one.
class TPortalDialog : public QDialog {
    Q_OBJECT
public:
    TPortalDialog(const Indicia::PortalSettings &settings, QWidget *parent = nullptr);
    ~TPortalDialog() override;

    Indicia::PortalSettings settings() const;
    void accept() override;

private:
    Ui::TPortalDialog *m_ui;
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
