#pragma once

#include <QDialog>

#include "DarwinCoreExport.h"

namespace Ui {
class TDarwinCoreDialog;
}

// "Darwin Core: Datensatz": title, licence, rights holder and contact of the
// dataset every archive describes. OK takes what it shows (at the first
// export: what it proposes) once nothing is missing.
class TDarwinCoreDialog : public QDialog {
    Q_OBJECT
public:
    TDarwinCoreDialog(const DarwinCore::DatasetSettings &settings, QWidget *parent = nullptr);
    ~TDarwinCoreDialog() override;

    DarwinCore::DatasetSettings settings() const;
    void accept() override;

private:
    Ui::TDarwinCoreDialog *m_ui;
    QUuid installation_;
};
