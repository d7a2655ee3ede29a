#pragma once

#include <QDialog>
#include <QModelIndexList>

#include "RecordFolder.h"

namespace Ui {
class TRecordsWindow;
}
class QSortFilterProxyModel;
class QStandardItemModel;

// "Aufnahmen": every record file of the data folder, one a row, newest date
// first. Typing in "Suchen" narrows the rows (any column); Enter, a
// double-click or "Öffnen" takes the selected record for the form; several
// rows can be combined into one file, exported as a Darwin Core Archive or
// moved into the trash folder.
class TRecordsWindow : public QDialog {
    Q_OBJECT
public:
    TRecordsWindow(RecordFolder::Catalog &catalog, const QString &dataDir, const QString &settingsDir,
                   QWidget *parent = nullptr);
    ~TRecordsWindow() override;

    // The record file to open, once the window was accepted.
    const QString &chosenFile() const { return chosen_; }

    enum Column {
        Date,
        Locality,
        SpatialReference,
        Grid,
        Observers,
        Taxa,
        Sent,   // the day it went to the portal, or "geändert" since
        Review, // what the portal's verifiers decided
        FileName,
        ColumnCount
    };

private:
    void fill();
    void markFirstRow();
    void showCount();
    // The entries of the selected rows, in the table's order.
    QList<RecordFolder::Entry> selectedEntries() const;
    void open();
    void combine();
    // The selected rows, or every row listed when none is selected.
    void exportDarwinCore();
    // The selected rows, or every listed record not yet sent.
    void sendToPortal();
    // The selected rows, or every listed record that was sent.
    void fetchReviews();
    // The verifiers' words on the current record, below the table.
    void showReview();
    // The chosen rows' entries as the files are now.
    QList<RecordFolder::Entry> currentEntries(const QModelIndexList &rows);
    void moveToTrash();

    Ui::TRecordsWindow *m_ui;
    RecordFolder::Catalog &catalog_;
    QString dataDir_;
    QString settingsDir_;
    QList<RecordFolder::Entry> entries_;
    QStandardItemModel *model_;
    QSortFilterProxyModel *rows_;
    QString chosen_;
};
