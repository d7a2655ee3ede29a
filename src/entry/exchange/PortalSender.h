#pragma once

#include <QList>
#include <QString>

#include "RecordFolder.h"
#include "SendJournal.h"

class QWidget;

// Sending records to the recording portal, as the records window starts
// it: the portal's settings when none are set, the password (from the
// desktop's secret store, or asked and kept for the run), a progress dialog
// with "Abbrechen", and per record what came of it.
class PortalSender {
public:
    PortalSender(QString settingsDir, QWidget *dialogParent);

    // "Portal einrichten…"; false when cancelled or not stored.
    bool setUp();
    // The single records among entries, as the folder's catalogue read them
    // just now; the others are named at the end.
    void send(const QList<RecordFolder::Entry> &entries);

    // What the records window shows in "Gesendet" for an entry: the day it
    // was sent, "geändert" when its file changed since, else nothing.
    struct Column {
        QString url;
        Indicia::SendJournal journal;
        QString textOf(const RecordFolder::Entry &entry) const;
    };
    static Column column(const QString &settingsDir);

private:
    QString settingsDir_;
    QWidget *dialogParent_;
};
