#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include "IndiciaSample.h"
#include "PortalTaxa.h"

namespace Ui {
class TPortalTaxaDialog;
class TPortalSummary;
} // namespace Ui
class QComboBox;

// "Sippen zuordnen": each name the portal's list lacks, with the names of
// the list a user may take for it (the nearest first) or "nicht senden".
// Enter takes the first of each.
class TPortalTaxaDialog : public QDialog {
    Q_OBJECT
public:
    struct Name {
        QString name;
        QList<Indicia::PortalTaxon> candidates;
        QString failure; // German: why the portal offered none
        std::optional<Indicia::PortalTaxa::Choice> current;
    };
    explicit TPortalTaxaDialog(const QList<Name> &names, QWidget *parent = nullptr);
    ~TPortalTaxaDialog() override;

    // What was chosen, by name; a name left to decide later is not among them.
    QMap<QString, Indicia::PortalTaxa::Choice> choices() const;

private:
    Ui::TPortalTaxaDialog *m_ui;
    QList<Name> names_;
    QList<QComboBox *> combos_;
};

// What came of a run, one row a record: the file, its outcome and the
// portal's words; resizable, never taller than the screen; "Kopieren" puts
// it on the clipboard as text.
class TPortalSummary : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QString file;
        QString outcome;
        QString words;
    };
    TPortalSummary(const QString &headline, const QList<Row> &rows, bool offerTaxa, QWidget *parent = nullptr);
    ~TPortalSummary() override;

    // The headline and every row, tab-separated, as "Kopieren" copies it.
    QString text() const;
    // "Sippen zuordnen…" closed it.
    bool taxaWanted() const { return taxaWanted_; }

private:
    Ui::TPortalSummary *m_ui;
    QString headline_;
    QList<Row> rows_;
    bool taxaWanted_ = false;
};
