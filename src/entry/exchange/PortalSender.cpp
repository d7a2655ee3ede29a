#include "PortalSender.h"

#include <memory>

#include <QApplication>
#include <QHash>
#include <QProgressDialog>
#include <QSet>

#include "AppSettings.h"
#include "ExchangeSettings.h"
#include "Messages.h"
#include "PortalDialog.h"
#include "PortalSend.h"
#include "PortalTaxa.h"
#include "PortalWindows.h"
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

// A run against the portal under a progress dialog whose "Abbrechen" ends
// the request that waits at once. The whole program waits: nothing else may
// start meanwhile.
template<class Run>
auto withProgress(QWidget *parent, WarehouseClient &client, const QString &title, const QString &label, const Run &run)
{
    QProgressDialog progress(label, QStringLiteral("Abbrechen"), 0, 0, parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    client.setCancelled([&progress] { return progress.wasCanceled(); });
    auto outcome = run([&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    client.setCancelled({});
    progress.reset();
    return outcome;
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
    // The names chosen for this portal's list, to change them.
    dialog.setTaxaHandler([this, &dialog](WarehouseClient &client) {
        const auto kept = Indicia::PortalTaxa::read(AppSettings::portalTaxaPath(settingsDir_));
        const QStringList names = kept ? kept->of(client.settings().url, client.settings().taxonListId).keys()
                                       : QStringList();
        if (names.isEmpty()) {
            messages().show(Messages::Kind::Information,
                            QStringLiteral("Für dieses Portal und diese Artenliste sind noch keine Sippen zugeordnet. "
                                           "Das Senden bietet die Zuordnung an, sobald das Portal einen Namen nicht "
                                           "kennt."));
            return;
        }
        (void)chooseTaxa(client, names);
        dialog.activateWindow();
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (const Outcome<> written = AppSettings::writePortal(settingsDir_, dialog.settings()); !written) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Angaben zum Portal können nicht in %1 gespeichert werden. %2")
                            .arg(AppSettings::settingsPath(settingsDir_), written.reason()));
        return false;
    }
    // The password that connected holds for the run, and goes to the store.
    if (!dialog.password().isEmpty())
        (void)keepPassword(dialog.settings(), dialog.password());
    return true;
}

QString PortalSender::keepPassword(const Indicia::PortalSettings &portal, const QString &secret)
{
    const QString key = secretKey(portal);
    runSecrets().insert(key, secret);
    if (secretStore().write(key, secret)) {
        (void)AppSettings::setPasswordStored(settingsDir_, true);
        return QString();
    }
    return QStringLiteral("Das Passwort wurde nicht im Schlüsselbund des Desktops gespeichert; es gilt, bis das "
                          "Programm beendet wird.");
}

PortalSender::Column PortalSender::column(const QString &settingsDir)
{
    Column column;
    if (const auto portal = AppSettings::readPortal(settingsDir)) {
        column.url = portal->url;
        if (auto journal = Indicia::SendJournal::read(AppSettings::sendJournalPath(settingsDir)))
            column.journal = *journal;
        column.reviews = Indicia::ReviewFile::read(AppSettings::reviewsPath(settingsDir));
    }
    return column;
}

Indicia::SendJournal::State PortalSender::Column::stateOf(const RecordFolder::Entry &entry) const
{
    if (url.isEmpty() || !entry.isRecord())
        return Indicia::SendJournal::State::NotSent;
    return journal.stateOfHash(url, entry.fileName, entry.sha256);
}

QString PortalSender::Column::textOf(const RecordFolder::Entry &entry) const
{
    if (url.isEmpty() || !entry.isRecord())
        return QString();
    switch (stateOf(entry)) {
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

QString PortalSender::Column::reviewText(const RecordFolder::Entry &entry) const
{
    if (url.isEmpty() || !entry.isRecord())
        return QString();
    const Indicia::Review *review = reviews.find(url, entry.fileName);
    return review ? Indicia::verificationText(review->state) : QString();
}

QString PortalSender::Column::reviewDetails(const RecordFolder::Entry &entry) const
{
    if (url.isEmpty() || !entry.isRecord())
        return QString();
    const Indicia::Review *review = reviews.find(url, entry.fileName);
    if (!review)
        return QString();
    QStringList lines;
    for (auto it = review->taxa.constBegin(); it != review->taxa.constEnd(); ++it)
        lines.append(QStringLiteral("%1: %2").arg(it.key(), Indicia::verificationText(it.value())));
    lines += review->comments;
    lines.append(QStringLiteral("(gelesen am %1)")
                     .arg(review->readAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    return lines.join(u'\n');
}

QString PortalSender::readAndKeepReviews(WarehouseClient &client, const QStringList &fileNames)
{
    const auto journal = Indicia::SendJournal::read(AppSettings::sendJournalPath(settingsDir_));
    if (!journal)
        return journal.reason();
    const Indicia::ReviewRun run = withProgress(dialogParent_, client, QStringLiteral("Prüfstatus"),
                                                QStringLiteral("Der Prüfstatus wird gelesen …"),
                                                [&](const std::function<bool(int, int)> &progress) {
                                                    return Indicia::readReviews(client, *journal, fileNames, progress);
                                                });
    // What was read is kept, also when the run stopped part way.
    const QString path = AppSettings::reviewsPath(settingsDir_);
    Indicia::ReviewFile kept = Indicia::ReviewFile::read(path);
    for (auto it = run.reviews.constBegin(); it != run.reviews.constEnd(); ++it)
        kept.set(client.settings().url, it.key(), it.value());
    QStringList problems = run.failures;
    if (!run.reviews.isEmpty())
        if (const Outcome<> written = kept.write(path); !written)
            problems.append(
                QStringLiteral("Der Prüfstatus kann nicht in %1 gespeichert werden: %2").arg(path, written.reason()));
    if (run.stopped)
        problems.prepend(QStringLiteral("Prüfstatus nicht vollständig gelesen: %1").arg(run.stopMessage));
    return problems.join(u'\n');
}

void PortalSender::fetchReviews(const QList<RecordFolder::Entry> &entries)
{
    const auto portal = AppSettings::readPortal(settingsDir_);
    if (!portal || !Indicia::settingsProblem(*portal).isEmpty()) {
        messages().show(Messages::Kind::Information, QStringLiteral("Bitte richten Sie zuerst das Portal ein."));
        return;
    }
    QStringList names;
    for (const RecordFolder::Entry &entry : entries)
        names.append(entry.fileName);
    QString note = QStringLiteral("Passwort für Benutzer %1 bei %2:").arg(portal->userId).arg(portal->url);
    QString notStored;
    const std::optional<QString> secret = password(*portal, note, notStored);
    if (!secret)
        return;
    WarehouseClient client(*portal, *secret);
    const QString problems = readAndKeepReviews(client, names);
    const Column now = column(settingsDir_);
    int counts[4] = {};
    int read = 0;
    for (const RecordFolder::Entry &entry : entries)
        if (const Indicia::Review *review = now.reviews.find(portal->url, entry.fileName)) {
            ++counts[int(review->state)];
            ++read;
        }
    QStringList lines{QStringLiteral("Prüfstatus von %1 gelesen: %2 angenommen, %3 abgelehnt, %4 fraglich, %5 offen.")
                          .arg(plural(read, "Aufnahme", "Aufnahmen"))
                          .arg(counts[int(Indicia::Verification::Accepted)])
                          .arg(counts[int(Indicia::Verification::Rejected)])
                          .arg(counts[int(Indicia::Verification::Doubtful)])
                          .arg(counts[int(Indicia::Verification::Open)])};
    if (!problems.isEmpty())
        lines.append(problems);
    if (!notStored.isEmpty())
        lines.append(notStored);
    messages().show(problems.isEmpty() ? Messages::Kind::Information : Messages::Kind::Warning,
                    lines.join(QStringLiteral("\n\r")));
}

std::optional<QString> PortalSender::password(const Indicia::PortalSettings &portal, const QString &note,
                                              QString &notStored)
{
    const QString key = secretKey(portal);
    if (const QString known = runSecrets().value(key); !known.isEmpty())
        return known;
    // The store is asked only when it was given the password: a first run
    // asks the user before a desktop keyring may ask for its own.
    if (AppSettings::passwordStored(settingsDir_))
        if (const auto kept = secretStore().read(key); kept && !kept->isEmpty())
            return *kept;
    TPortalLogin login(note, dialogParent_);
    if (login.exec() != QDialog::Accepted || login.password().isEmpty())
        return std::nullopt;
    // What the user typed holds for this run whatever the store does.
    notStored = keepPassword(portal, login.password());
    return login.password();
}

Indicia::RunOutcome PortalSender::runOnce(WarehouseClient &client, const QList<Indicia::RecordToSend> &records,
                                          const QSet<QString> &sendAgain)
{
    const QUuid installation = AppSettings::installationNamespace(settingsDir_).value();
    Indicia::PortalRun sending(client, installation, AppSettings::sendJournalPath(settingsDir_));
    sending.setSendAgain(sendAgain);
    if (const auto choices = Indicia::PortalTaxa::read(AppSettings::portalTaxaPath(settingsDir_)))
        sending.setTaxonChoices(*choices);
    const Indicia::RunOutcome run = withProgress(
        dialogParent_, client, QStringLiteral("Senden"), QStringLiteral("Aufnahmen werden an das Portal gesendet …"),
        [&](const std::function<bool(int, int)> &progress) { return sending.send(records, progress); });
    return run;
}

bool PortalSender::chooseTaxa(WarehouseClient &client, const QStringList &names)
{
    const Indicia::PortalSettings &portal = client.settings();
    const QString path = AppSettings::portalTaxaPath(settingsDir_);
    const auto read = Indicia::PortalTaxa::read(path);
    if (!read) {
        messages().show(Messages::Kind::Warning, read.reason());
        return false;
    }
    Indicia::PortalTaxa kept = *read;
    QList<TPortalTaxaDialog::Name> offered;
    for (const QString &name : names) {
        TPortalTaxaDialog::Name row{name, {}, {}, kept.find(portal.url, portal.taxonListId, name)};
        if (const auto found = Indicia::taxonCandidates(client, name))
            row.candidates = *found;
        else
            row.failure = found.reason();
        offered.append(row);
    }
    TPortalTaxaDialog dialog(offered, dialogParent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QMap<QString, Indicia::PortalTaxa::Choice> chosen = dialog.choices();
    if (chosen.isEmpty())
        return false;
    for (auto it = chosen.constBegin(); it != chosen.constEnd(); ++it)
        kept.set(portal.url, portal.taxonListId, it.key(), it.value());
    if (const Outcome<> written = kept.write(path); !written) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Zuordnung der Sippen kann nicht in %1 gespeichert werden. %2")
                            .arg(path, written.reason()));
        return false;
    }
    return true;
}

namespace {

QString outcomeText(const Indicia::RecordResult &r)
{
    using Kind = Indicia::RecordResult::Kind;
    switch (r.kind) {
    case Kind::Sent:
        return QStringLiteral("gesendet");
    case Kind::Updated:
        return r.recognised ? QStringLiteral("im Portal vorhanden, aktualisiert") : QStringLiteral("aktualisiert");
    case Kind::AlreadySent:
        return r.recognised ? QStringLiteral("im Portal vorhanden") : QStringLiteral("schon gesendet");
    case Kind::HeldBack:
        return QStringLiteral("zurückgehalten");
    case Kind::Rejected:
        return QStringLiteral("vom Portal abgelehnt");
    case Kind::Stale:
        return QStringLiteral("im Portal geändert");
    case Kind::Deleted:
        return QStringLiteral("im Portal gelöscht");
    case Kind::Failed:
        return QStringLiteral("fehlgeschlagen");
    case Kind::NotSent:
        break;
    }
    return QStringLiteral("nicht gesendet");
}

bool reached(const Indicia::RecordResult &r)
{
    using Kind = Indicia::RecordResult::Kind;
    return r.kind == Kind::Sent || r.kind == Kind::Updated || r.kind == Kind::AlreadySent;
}

} // namespace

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
        if (RecordFolder::exchangeable(entry)) {
            records.append({entry.fileName, entry.sha256, entry.record});
            if (state.stateOf(entry) == Indicia::SendJournal::State::Deleted)
                deleted.append(entry.fileName);
        } else {
            leftOut.append(RecordFolder::leftOutName(entry));
        }
    }
    if (records.isEmpty()) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Keine der gewählten Dateien ist eine einzelne Aufnahme; nicht gesendet: ")
                            + leftOut.join(QStringLiteral("; ")));
        return;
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

    QString note = QStringLiteral("Passwort für Benutzer %1 bei %2:").arg(portal->userId).arg(portal->url);
    QString notStored;
    QHash<QString, Indicia::RecordResult> results;
    Indicia::RunOutcome run;
    std::unique_ptr<WarehouseClient> client;
    QList<Indicia::RecordToSend> pending = records;
    for (;;) {
        const std::optional<QString> secret = password(*portal, note, notStored);
        if (!secret)
            return;
        client = std::make_unique<WarehouseClient>(*portal, *secret);
        run = runOnce(*client, pending, sendAgain);
        QList<Indicia::RecordToSend> rest;
        for (qsizetype i = 0; i < run.results.size(); ++i) {
            results.insert(run.results[i].fileName, run.results[i]);
            if (run.results[i].kind == Indicia::RecordResult::Kind::NotSent)
                rest.append(pending[i]);
        }
        if (run.stop != Indicia::RunOutcome::Stop::Unauthorized)
            break;
        // The password is wrong: forgotten, and asked again for the rest.
        const QString key = secretKey(*portal);
        runSecrets().remove(key);
        secretStore().forget(key);
        (void)AppSettings::setPasswordStored(settingsDir_, false);
        note = run.stopMessage + QStringLiteral("\n\nBitte das Passwort erneut eingeben:");
        pending = rest;
    }

    // Names the portal lacks: chosen by the user, and those records sent again.
    const auto unknownNames = [&] {
        QStringList names;
        for (const Indicia::RecordResult &r : results)
            for (const QString &name : r.unknownTaxa)
                if (!names.contains(name))
                    names.append(name);
        return names;
    };
    const auto sendChosen = [&] {
        if (!chooseTaxa(*client, unknownNames()))
            return;
        QList<Indicia::RecordToSend> again;
        for (const Indicia::RecordToSend &record : std::as_const(records))
            if (!results.value(record.fileName).unknownTaxa.isEmpty())
                again.append(record);
        const Indicia::RunOutcome more = runOnce(*client, again, sendAgain);
        for (const Indicia::RecordResult &r : more.results)
            results.insert(r.fileName, r);
        if (more.stop != Indicia::RunOutcome::Stop::None)
            run = more;
    };
    if (run.stop == Indicia::RunOutcome::Stop::None && !unknownNames().isEmpty())
        sendChosen();
    // What the verifiers say of the records in the portal, read after the run.
    QString reviewProblems;
    if (run.stop == Indicia::RunOutcome::Stop::None) {
        QStringList inPortal;
        for (const Indicia::RecordToSend &record : std::as_const(records))
            if (reached(results.value(record.fileName)))
                inPortal.append(record.fileName);
        if (!inPortal.isEmpty())
            reviewProblems = readAndKeepReviews(*client, inPortal);
    }

    for (;;) {
        int sent = 0, updated = 0, already = 0, notSent = 0;
        QList<TPortalSummary::Row> rows;
        for (const Indicia::RecordToSend &record : std::as_const(records)) {
            const Indicia::RecordResult r = results.value(record.fileName);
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
                break;
            }
            QStringList words;
            if (!r.message.isEmpty() && r.kind != Indicia::RecordResult::Kind::NotSent)
                words.append(r.message);
            // What a record that reached the portal lacks there.
            if (reached(r) && !r.notSent.isEmpty())
                words.append(QStringLiteral("In \"%1\" nicht übermittelt: %2").arg(r.fileName, r.notSent.join("; ")));
            rows.append(
                {r.fileName.isEmpty() ? record.fileName : r.fileName, outcomeText(r), words.join(QStringLiteral(" "))});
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
        if (!leftOut.isEmpty())
            lines.append(QStringLiteral("Nicht gesendet, da keine einzelne Aufnahme: ")
                         + leftOut.join(QStringLiteral("; ")));
        if (!notStored.isEmpty())
            lines.append(notStored);
        if (!reviewProblems.isEmpty())
            lines.append(reviewProblems);
        TPortalSummary summary(lines.join(u'\n'), rows, !unknownNames().isEmpty(), dialogParent_);
        summary.exec();
        lastSummary_ = summary.text();
        if (!summary.taxaWanted())
            break;
        sendChosen();
    }
}
