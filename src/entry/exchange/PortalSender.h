#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "PortalReview.h"
#include "PortalSend.h"
#include "RecordFolder.h"
#include "SendJournal.h"

class QWidget;
class WarehouseClient;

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
    // was sent, "geändert" when its file changed since (or the portal holds
    // less), "im Portal gelöscht", else nothing.
    struct Column {
        QString url;
        Indicia::SendJournal journal;
        Indicia::ReviewFile reviews;
        Indicia::SendJournal::State stateOf(const RecordFolder::Entry &entry) const;
        QString textOf(const RecordFolder::Entry &entry) const;
        // "Prüfung": the least favourable state of its taxa, and each taxon's
        // state with the verifiers' comments.
        QString reviewText(const RecordFolder::Entry &entry) const;
        QString reviewDetails(const RecordFolder::Entry &entry) const;
    };
    static Column column(const QString &settingsDir);

    // "Prüfstatus holen": what the portal's verifiers decided on entries
    // sent, kept for the records window.
    void fetchReviews(const QList<RecordFolder::Entry> &entries);

    // The last run's summary as text, as its "Kopieren" gives it.
    const QString &lastSummary() const { return lastSummary_; }

private:
    // The run's password: known in this run, from the secret store when it
    // keeps one, else asked; nothing when the user cancelled. notStored says
    // why the store did not keep a password typed now.
    std::optional<QString> password(const Indicia::PortalSettings &portal, const QString &note, QString &notStored);
    Indicia::RunOutcome runOnce(WarehouseClient &client, const QList<Indicia::RecordToSend> &records,
                                const QSet<QString> &sendAgain);
    // Keeps a password for the run and in the secret store; why the store
    // did not keep it, or nothing.
    QString keepPassword(const Indicia::PortalSettings &portal, const QString &secret);
    // The reviews of the named records, read with client and kept; why not,
    // or nothing.
    QString readAndKeepReviews(WarehouseClient &client, const QStringList &fileNames);
    // "Sippen zuordnen" for names, the choices kept; true when any was made.
    bool chooseTaxa(WarehouseClient &client, const QStringList &names);

    QString settingsDir_;
    QWidget *dialogParent_;
    QString lastSummary_;
};
