#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "DarwinCoreExport.h"
#include "RecordFolder.h"

class QWidget;

// The export of record files as a Darwin Core Archive, as the records
// window and the form's menu start it: the dataset dialog at the first
// export, the save dialog, the file, and what was left out.
class DarwinCoreExporter {
public:
    DarwinCoreExporter(QString settingsDir, QString dataDir, QWidget *dialogParent);

    // The files as one archive; combined and foreign files are left out and
    // named at the end.
    void exportFiles(const QList<RecordFolder::Entry> &entries);

    // "Darwin Core: Datensatz" with what is stored (or proposed), stored on
    // OK; nothing when cancelled or when it cannot be stored.
    std::optional<DarwinCore::DatasetSettings> editDataset();

private:
    // The stored settings, or the dialog when they are missing.
    std::optional<DarwinCore::DatasetSettings> settingsForExport();
    // The dialog with what is stored (missing parts proposed), stored on OK;
    // without it when the stored settings are complete and that suffices.
    std::optional<DarwinCore::DatasetSettings> askDataset(bool onlyWhenIncomplete);

    QString settingsDir_;
    QString dataDir_;
    QWidget *dialogParent_;
};
