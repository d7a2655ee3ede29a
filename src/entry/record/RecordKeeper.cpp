#include "RecordKeeper.h"

#include <QDateTime>
#include <QFileInfo>

#include "AtomicFile.h"
#include "CsvExport.h"
#include "DraftKeeper.h"
#include "FieldInput.h"
#include "LocationCheck.h"
#include "Messages.h"
#include "NembraError.h"
#include "RecordFile.h"
#include "RecordsWindow.h"
#include "TextFile.h"
#include "exchange/DarwinCoreExporter.h"

RecordKeeper::RecordKeeper(const AppPaths &paths, const QStringList &observerList, Form form, QWidget *dialogParent)
    : QObject(dialogParent)
    , paths_(paths)
    , observerList_(observerList)
    , form_(std::move(form))
    , dialogParent_(dialogParent)
{
}

void RecordKeeper::start(bool offer)
{
    draft_ = new DraftKeeper(
        paths_.draftDir, [this] { return form_.read(); }, this);
    draft_->setEmpty(form_.read());
    // Said once when it starts failing; the close asks before the record goes.
    connect(draft_, &DraftKeeper::protectionLost, this, [](const QString &reason) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Der Datensatz kann zur Zeit nicht als Entwurf gesichert werden: %1\n\r"
                                       "Speichern Sie ihn bald, sonst geht er beim Beenden verloren.")
                            .arg(reason));
    });
    savedRecord_ = form_.read().record;
    if (offer)
        offerDrafts();
}

void RecordKeeper::changed()
{
    draft_->changed();
}

QString RecordKeeper::draftPath() const
{
    return draft_->path();
}

void RecordKeeper::writeDraft()
{
    (void)draft_->write();
}

bool RecordKeeper::unsaved() const
{
    return form_.read().record != savedRecord_;
}

void RecordKeeper::offerDrafts()
{
    bool restored = false;
    int waiting = 0;
    for (DraftKeeper::Left &left : draft_->takeLeft()) {
        switch (left.kind) {
        case DraftKeeper::Left::Kind::Unreadable:
            messages().show(
                Messages::Kind::Warning,
                QStringLiteral("Der nicht gespeicherte Datensatz der letzten Sitzung kann nicht gelesen "
                               "werden.\n\r")
                    + (left.error.isEmpty()
                           ? QStringLiteral("Die Datei wurde als \"%1\" aufbewahrt.").arg(left.keptAs)
                           : QStringLiteral("Die Datei \"%1\" bleibt, wo sie ist: %2").arg(left.path, left.error)));
            break;
        case DraftKeeper::Left::Kind::Saved:
            // Saved already; only the removal of the draft was missed.
            break;
        case DraftKeeper::Left::Kind::Draft: {
            if (restored) {
                ++waiting; // one record at a time: the next start offers it
                break;
            }
            const QDateTime when = left.draft.saved.isValid() ? left.draft.saved : left.written;
            const auto answer = messages().ask(
                QStringLiteral("Es gibt einen nicht gespeicherten Datensatz vom %1 Uhr.\n\rSoll er wiederhergestellt "
                               "werden?")
                    .arg(when.toString(QStringLiteral("dd.MM.yyyy, HH:mm"))),
                {QStringLiteral("&Wiederherstellen"), QStringLiteral("&Verwerfen"), true});
            if (answer == Messages::Answer::Yes) {
                form_.show(left.draft);
                draft_->adopt(left);
                restored = true;
                break;
            }
            // Declined: put aside rather than lost, in case the answer was a slip.
            draft_->putAside(left);
            if (!left.error.isEmpty())
                messages().show(Messages::Kind::Warning,
                                QStringLiteral("Der verworfene Datensatz kann nicht beiseitegelegt werden: %1\n\r"
                                               "Er bleibt in \"%2\".")
                                    .arg(left.error, left.path));
            break;
        }
        }
    }
    if (waiting == 1)
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Es gibt einen weiteren nicht gespeicherten Datensatz eines anderen "
                                       "Programmfensters.\n\rEr wird beim nächsten Start angeboten."));
    else if (waiting > 1)
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Es gibt %1 weitere nicht gespeicherte Datensätze anderer Programmfenster.\n\r"
                                       "Sie werden beim nächsten Start angeboten.")
                            .arg(waiting));
}

bool RecordKeeper::complete()
{
    const std::optional<RecordFault> fault = checkCompleteness(form_.read().record, form_.radiusRequired());
    if (!fault)
        return true;
    report(fault->verdict, fault->invalidEntry ? Messages::Kind::Error : Messages::Kind::InputCheck);
    form_.focus(fault->field);
    return false;
}

bool RecordKeeper::locationsAgree()
{
    // A coordinate and a grid cell that name two places would go into the
    // database for good; the user decides.
    const ObservationRecord record = form_.read().record;
    const std::optional<QString> question = locationDisagreement(record.spatialReference, record.system.system,
                                                                 record.gridReference, record.gridSystem.system);
    // Enter out of habit must not save the record the question is about.
    if (!question
        || messages().ask(*question, {QStringLiteral("&Ja"), QStringLiteral("Abbrechen"), false})
            == Messages::Answer::Yes)
        return true;
    form_.focus(RecordField::GridReference);
    return false;
}

void RecordKeeper::save()
{
    // The completeness check first, in its order and with its messages; then
    // the checks of the fields it does not cover; then the agreement question.
    if (complete() && form_.fieldChecks() && locationsAgree())
        write();
}

bool RecordKeeper::write()
{
    const ObservationRecord record = form_.read().record;
    const CsvExport::PreparedFile prepared = CsvExport::prepareFile(record);
    if (prepared.outcome == CsvExport::PreparedFile::Outcome::NoSystemCode) {
        messages().show(Messages::Kind::Warning, prepared.message);
        return false;
    }
    for (const QString &warning : prepared.warnings)
        messages().show(Messages::Kind::Warning, warning);
    if (prepared.outcome == CsvExport::PreparedFile::Outcome::Unrepresentable) {
        messages().show(Messages::Kind::Warning, prepared.message);
        return true;
    }

    const QString folder = paths_.dataDir;
    // The same event saved before (a second save of it, too) is asked about;
    // the file it was opened from is the one it replaces.
    if (!record.taxa.isEmpty()) {
        if (const auto same = catalog_.sameEvent(folder, record, reopenedFile_)) {
            // Enter out of habit must not save the record twice.
            const auto answer = messages().ask(
                QStringLiteral("Eine Aufnahme vom %1 am Fundort \"%2\" mit dem Raumbezug \"%3\" ist schon "
                               "gespeichert:\n\r%4\n\rSoll diese Aufnahme trotzdem gespeichert werden?")
                    .arg(record.date, record.locality, record.spatialReference, same->path),
                {QStringLiteral("&Trotzdem speichern"), QStringLiteral("Abbrechen"), false});
            if (answer != Messages::Answer::Yes) {
                messages().show(Messages::Kind::Information, QStringLiteral("Speichern abgebrochen"));
                return true;
            }
        }
    }
    Messages::SaveDialog dialog;
    dialog.title = QStringLiteral("Daten speichern");
    dialog.directory = QFileInfo(folder).isDir() ? folder : QString();
    dialog.filterName = QStringLiteral("Komma getrennter Text");
    dialog.filterPattern = QStringLiteral("*.csv");
    dialog.defaultSuffix = QStringLiteral("csv");
    dialog.fileName = CsvExport::proposeFileName(record.observers.join(QStringLiteral("; ")), record.date, folder);
    if (!reopenedFile_.isEmpty()) {
        // A reopened record goes back to its own file, after the question.
        dialog.directory = QFileInfo(reopenedFile_).absolutePath();
        // A name that is no UTF-8 cannot pass the dialog: its readable form
        // is proposed, and the record is saved under it beside the old file.
        dialog.fileName = readableName(QFileInfo(reopenedFile_).completeBaseName());
    }
    const QString path = chooseSavePath(dialog);
    if (path.isEmpty())
        return true;
    if (path == reopenedFile_) {
        // Edited or replaced from outside, or by another copy, since it was
        // opened: replacing it would lose that without a word.
        const FileBytes now = readRegularFile(path, RecordFolder::MaxRecordBytes);
        if (!now || !*now || **now != openedBytes_) {
            const auto answer = messages().ask(
                QStringLiteral("Die Datei \"%1\" wurde seit dem Öffnen geändert.\n\r"
                               "Soll sie trotzdem durch die Aufnahme im Formular ersetzt werden?")
                    .arg(path),
                {QStringLiteral("&Ersetzen"), QStringLiteral("Abbrechen"), false});
            if (answer != Messages::Answer::Yes) {
                messages().show(Messages::Kind::Information, QStringLiteral("Speichern abgebrochen"));
                return true;
            }
        }
    }

    draft_->saving(path, prepared.bytes);
    if (const Outcome<> written = writeFileAtomically(path, prepared.bytes, Links::Refuse); !written)
        throw NembraError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, written.reason()));
    draft_->saved();
    if (path == reopenedFile_)
        openedBytes_ = prepared.bytes;
    savedFile_ = path;
    emit saved(record);
    savedRecord_ = record;
    messages().show(Messages::Kind::Information, QStringLiteral("Datei gespeichert: ") + path);
    return true;
}

bool RecordKeeper::mayReplace(const QString &question, const QString &goAhead)
{
    if (!unsaved())
        return true;
    return messages().ask(QStringLiteral("Die Aufnahme im Formular ist nicht gespeichert.\n\r") + question,
                          {goAhead, QStringLiteral("Abbrechen"), false})
        == Messages::Answer::Yes;
}

void RecordKeeper::startFrom(const ObservationRecord &record)
{
    savedRecord_ = record;
    // What the form now holds is in its file or is what the day shares: a
    // draft only once something changes.
    draft_->setEmpty(form_.read());
    (void)draft_->write();
}

void RecordKeeper::showRecords()
{
    TRecordsWindow window(catalog_, paths_.dataDir, paths_.settingsDir, dialogParent_);
    if (window.exec() == QDialog::Accepted && !window.chosenFile().isEmpty())
        open(window.chosenFile());
}

void RecordKeeper::exportDarwinCore()
{
    if (savedFile_.isEmpty() || unsaved()) {
        messages().show(Messages::Kind::Information,
                        QStringLiteral("Bitte speichern Sie die Aufnahme zuerst (Strg+S): exportiert wird die "
                                       "gespeicherte Datei."));
        return;
    }
    DarwinCoreExporter(paths_.settingsDir, paths_.dataDir, dialogParent_)
        .exportFiles({RecordFolder::readEntry(savedFile_)});
}

void RecordKeeper::editDarwinCoreDataset()
{
    (void)DarwinCoreExporter(paths_.settingsDir, paths_.dataDir, dialogParent_).editDataset();
}

bool RecordKeeper::open(const QString &path)
{
    const FileBytes file = readRegularFile(path, RecordFolder::MaxRecordBytes);
    RecordFile::Read read;
    if (file && *file)
        read = RecordFile::parse(**file);
    else
        read.reason = file ? QStringLiteral("Die Datei existiert nicht.") : file.reason();
    if (read.outcome == RecordFile::Read::Outcome::Combined)
        read.reason = QStringLiteral("Sie fasst %1 Aufnahmen zusammen.").arg(read.records.size());
    auto refuse = [&path](const QString &reason) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2").arg(path, reason));
        return false;
    };
    if (read.outcome != RecordFile::Read::Outcome::Record)
        return refuse(read.reason);
    const RecordFile::SavedRecord &saved = read.records.constFirst();

    RecordDraft opened;
    ObservationRecord &record = opened.record;
    record = RecordFile::toObservationRecord(saved);
    record.observers = RecordFile::splitObservers(saved.observers, observerList_);
    // Without a grid reference the file names no grid system: the form's stays.
    if (record.gridReference.isEmpty())
        record.gridSystem = form_.read().record.gridSystem;
    if (const QString reason = form_.cannotShow(record); !reason.isEmpty())
        return refuse(reason);
    if (!mayReplace(QStringLiteral("Soll sie durch die Aufnahme aus \"%1\" ersetzt werden?").arg(path),
                    QStringLiteral("Ö&ffnen")))
        return false;

    form_.show(opened);
    reopenedFile_ = QFileInfo(path).absoluteFilePath();
    savedFile_ = reopenedFile_;
    openedBytes_ = **file;
    emit replaced();
    startFrom(form_.read().record);
    form_.focus(RecordField::Locality);
    return true;
}

void RecordKeeper::next()
{
    if (!mayReplace(QStringLiteral("Soll das Formular trotzdem für die nächste Aufnahme geleert werden?"),
                    QStringLiteral("&Leeren")))
        return;
    // What a field day shares stays: observers, both systems, sample type, date.
    const ObservationRecord now = form_.read().record;
    RecordDraft next;
    next.record.observers = now.observers;
    next.record.date = now.date;
    next.record.system = now.system;
    next.record.gridSystem = now.gridSystem;
    next.record.sampleType = now.sampleType;
    form_.show(next);
    reopenedFile_.clear();
    openedBytes_.clear();
    savedFile_.clear();
    emit replaced();
    startFrom(form_.read().record);
    form_.focus(RecordField::Locality);
}

bool RecordKeeper::mayClose()
{
    if (!draft_->pending() && !draft_->failure())
        return true;
    // A last try; when the record cannot be kept, the user decides.
    const Outcome<> written = draft_->write();
    if (written)
        return true;
    const auto answer = messages().ask(QStringLiteral("Der Datensatz kann nicht als Entwurf gesichert werden: %1\n\r"
                                                      "Beim Beenden geht er verloren. Trotzdem beenden?")
                                           .arg(written.reason()),
                                       {QStringLiteral("&Beenden"), QStringLiteral("Abbrechen"), false});
    return answer == Messages::Answer::Yes;
}
