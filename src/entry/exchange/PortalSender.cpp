#include "PortalSender.h"

#include <QApplication>
#include <QHash>
#include <QProgressDialog>
#include <QSet>

#include "AppSettings.h"
#include "Messages.h"
#include "PortalDialog.h"
#include "PortalSend.h"
#include "PortalTaxa.h"
#include "SecretStore.h"
#include "WarehouseClient.h"

namespace {

// Passwords given in this run where the secret store keeps none: in memory
// only, for as long as the program runs.
QHash<QString, QString> &runSecrets()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

QString secretKey(const Indicia::PortalSettings &portal)
{
    return QStringLiteral("Portal %1 Benutzer %2").arg(portal.url).arg(portal.userId);
}

QString plural(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

PortalSender::PortalSender(QString settingsDir, QWidget *dialogParent)
    : settingsDir_(std::move(settingsDir))
    , dialogParent_(dialogParent)
{
}

bool PortalSender::setUp()
{
    TPortalDialog dialog(AppSettings::readPortal(settingsDir_).value_or(Indicia::PortalSettings()), dialogParent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (const Outcome<> written = AppSettings::writePortal(settingsDir_, dialog.settings()); !written) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Angaben zum Portal können nicht in %1 gespeichert werden. %2")
                            .arg(AppSettings::settingsPath(settingsDir_), written.reason()));
        return false;
    }
    return true;
}

PortalSender::Column PortalSender::column(const QString &settingsDir)
{
    Column column;
    if (const auto portal = AppSettings::readPortal(settingsDir)) {
        column.url = portal->url;
        if (auto journal = Indicia::SendJournal::read(AppSettings::sendJournalPath(settingsDir)))
            column.journal = *journal;
    }
    return column;
}

QString PortalSender::Column::textOf(const RecordFolder::Entry &entry) const
{
    if (url.isEmpty() || !entry.isRecord())
        return QString();
    switch (journal.stateOfHash(url, entry.fileName, entry.sha256)) {
    case Indicia::SendJournal::State::Sent:
        return journal.find(url, entry.fileName)->sentAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
    case Indicia::SendJournal::State::Changed:
        return QStringLiteral("geändert");
    case Indicia::SendJournal::State::Deleted:
        return QStringLiteral("im Portal gelöscht");
    case Indicia::SendJournal::State::NotSent:
        break;
    }
    return QString();
}

void PortalSender::send(const QList<RecordFolder::Entry> &entries)
{
    auto portal = AppSettings::readPortal(settingsDir_);
    if (!portal || !Indicia::settingsProblem(*portal).isEmpty()) {
        if (!setUp())
            return;
        portal = AppSettings::readPortal(settingsDir_);
    }
    const Outcome<QUuid> installation = AppSettings::installationNamespace(settingsDir_);
    if (!installation) {
        messages().show(Messages::Kind::Warning, installation.reason());
        return;
    }
    // Only single records become samples.
    QList<Indicia::RecordToSend> records;
    QStringList leftOut, deleted;
    const Column state = column(settingsDir_);
    for (const RecordFolder::Entry &entry : entries) {
        if (entry.isRecord()) {
            records.append({entry.fileName, entry.sha256, entry.record});
            if (state.journal.stateOfHash(portal->url, entry.fileName, entry.sha256)
                == Indicia::SendJournal::State::Deleted)
                deleted.append(entry.fileName);
        } else {
            leftOut.append(RecordFolder::leftOutName(entry));
        }
    }
    // A sample deleted in the portal goes again only when the user says so,
    // once, as a new sample.
    QSet<QString> sendAgain;
    if (!deleted.isEmpty()) {
        Messages::Buttons buttons;
        buttons.yes = QStringLiteral("&Erneut senden");
        buttons.no = QStringLiteral("&Nicht senden");
        buttons.yesIsDefault = false;
        const QString text = QStringLiteral(
                                 "%1 im Portal gelöscht: %2\n\rAls neue Aufnahmen erneut an das Portal senden?")
                                 .arg(deleted.size() == 1
                                          ? QStringLiteral("Diese Aufnahme wurde")
                                          : QStringLiteral("Diese %1 Aufnahmen wurden").arg(deleted.size()),
                                      deleted.join(QStringLiteral(", ")));
        if (messages().ask(text, buttons) == Messages::Answer::Yes)
            sendAgain = QSet<QString>(deleted.cbegin(), deleted.cend());
    }
    if (records.isEmpty()) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Keine der gewählten Dateien ist eine einzelne Aufnahme; nicht gesendet: ")
                            + leftOut.join(QStringLiteral("; ")));
        return;
    }

    const QString key = secretKey(*portal);
    QString note = QStringLiteral("Passwort für Benutzer %1 bei %2:").arg(portal->userId).arg(portal->url);
    QList<Indicia::RecordResult> results;
    Indicia::RunOutcome run;
    for (;;) {
        QString secret = runSecrets().value(key);
        if (secret.isEmpty())
            secret = secretStore().read(key).value_or(QString());
        if (secret.isEmpty()) {
            TPortalLogin login(note, dialogParent_);
            if (login.exec() != QDialog::Accepted || login.password().isEmpty())
                return;
            secret = login.password();
            if (!secretStore().write(key, secret))
                runSecrets().insert(key, secret);
        }
        WarehouseClient client(*portal, secret);
        Indicia::PortalRun sending(client, *installation, AppSettings::sendJournalPath(settingsDir_));
        sending.setSendAgain(sendAgain);
        if (const auto choices = Indicia::PortalTaxa::read(AppSettings::portalTaxaPath(settingsDir_)))
            sending.setTaxonChoices(*choices);
        QProgressDialog progress(QStringLiteral("Aufnahmen werden an das Portal gesendet …"),
                                 QStringLiteral("Abbrechen"), 0, int(records.size()), dialogParent_);
        progress.setWindowTitle(QStringLiteral("Senden"));
        // The whole program waits: "Abbrechen" is pressed during a request,
        // and nothing else may start meanwhile.
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        client.setCancelled([&progress] { return progress.wasCanceled(); });
        run = sending.send(records, [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            // "Abbrechen" counts between two records.
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        progress.reset();
        if (run.stop != Indicia::RunOutcome::Stop::Unauthorized)
            break;
        // The password is wrong: forgotten, and asked again for the rest.
        runSecrets().remove(key);
        secretStore().forget(key);
        note = run.stopMessage + QStringLiteral("\n\nBitte das Passwort erneut eingeben:");
        QList<Indicia::RecordToSend> rest;
        for (qsizetype i = 0; i < run.results.size(); ++i) {
            if (run.results[i].kind == Indicia::RecordResult::Kind::NotSent)
                rest.append(records[i]);
            else
                results.append(run.results[i]);
        }
        records = rest;
    }
    results += run.results;

    int sent = 0, updated = 0, already = 0, notSent = 0;
    QStringList problems, partial;
    for (const Indicia::RecordResult &r : std::as_const(results)) {
        switch (r.kind) {
        case Indicia::RecordResult::Kind::Sent:
            ++sent;
            break;
        case Indicia::RecordResult::Kind::Updated:
            ++updated;
            break;
        case Indicia::RecordResult::Kind::AlreadySent:
            ++already;
            break;
        case Indicia::RecordResult::Kind::NotSent:
            ++notSent;
            break;
        default:
            problems.append(r.message);
        }
        const bool reached = r.kind == Indicia::RecordResult::Kind::Sent
            || r.kind == Indicia::RecordResult::Kind::Updated || r.kind == Indicia::RecordResult::Kind::AlreadySent;
        if (reached && !r.notSent.isEmpty())
            partial.append(QStringLiteral("In \"%1\" nicht übermittelt: %2").arg(r.fileName, r.notSent.join("; ")));
    }
    QStringList lines;
    lines.append(QStringLiteral("%1 gesendet, %2 aktualisiert, %3 schon gesendet.")
                     .arg(plural(sent, "Aufnahme", "Aufnahmen"))
                     .arg(updated)
                     .arg(already));
    if (notSent > 0)
        lines.append(QStringLiteral("%1 nicht gesendet: %2")
                         .arg(plural(notSent, "Aufnahme", "Aufnahmen"),
                              run.stop == Indicia::RunOutcome::Stop::Cancelled ? QStringLiteral("abgebrochen")
                                                                               : run.stopMessage));
    lines += problems;
    lines += partial;
    if (!leftOut.isEmpty())
        lines.append(QStringLiteral("Nicht gesendet, da keine einzelne Aufnahme: ")
                     + leftOut.join(QStringLiteral("; ")));
    const bool clean = problems.isEmpty() && notSent == 0;
    messages().show(clean ? Messages::Kind::Information : Messages::Kind::Warning, lines.join(QStringLiteral("\n\r")));
}
