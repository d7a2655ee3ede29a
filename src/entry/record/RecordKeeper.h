#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "AppPaths.h"
#include "ObservationRecord.h"
#include "RecordCheck.h"
#include "RecordDraft.h"
#include "RecordFolder.h"

class DraftKeeper;
class QWidget;

// The life of the record in the form: the checks before saving in their
// order and the save itself, the duplicate question, reopening a saved file,
// the next record of the field day, and the draft that keeps an unsaved
// record over a crash. It sees the form only as one record value.
class RecordKeeper : public QObject {
    Q_OBJECT
public:
    // What the keeper needs of the form, wired by the form.
    struct Form {
        // The controls read into one value, and one value written into them.
        std::function<RecordDraft()> read;
        std::function<void(const RecordDraft &)> show;
        // The field a failed check sends the user to.
        std::function<void(RecordField)> focus;
        // The checks of single fields that saving runs after the completeness
        // check; false when one failed and said so.
        std::function<bool()> fieldChecks;
        // Why the form cannot show a record of a file (a system or sample
        // type it has no item for); empty when it can.
        std::function<QString(const ObservationRecord &)> cannotShow;
        // Whether the uncertainty radius must be given.
        std::function<bool()> radiusRequired;
    };
    RecordKeeper(const AppPaths &paths, const QStringList &observerList, Form form, QWidget *dialogParent);

    // Takes the form as it is as the empty record and, unless the program
    // ends, offers what an earlier session left unsaved.
    void start(bool offerDrafts);
    // Something in the form changed: the draft follows within its delay.
    void changed();

    // The completeness check, with its message and the field it concerns.
    bool complete();
    // The spatial reference and the grid reference name the same place, or
    // the user saves all the same.
    bool locationsAgree();
    // The checks in their order, then the file.
    void save();
    // The file of the record, after the duplicate question and the save
    // dialog; false when the record could not be made into one.
    bool write();

    // Puts the record saved in path into the form, after a question when the
    // form holds one that is not saved. False when the form is unchanged.
    bool open(const QString &path);
    // The records window; the record chosen there is opened.
    void showRecords();
    // Empties the form for the next record of the field day.
    void next();
    // The record's file as a Darwin Core Archive, once the form holds it
    // as saved; the dataset's settings.
    void exportDarwinCore();
    void editDarwinCoreDataset();

    const QString &reopenedFile() const { return reopenedFile_; }
    bool unsaved() const;
    QString draftPath() const;
    void writeDraft();
    // The window closes: a last try to keep the draft; false when the user
    // keeps the window open since the record would be lost.
    bool mayClose();

signals:
    // A record went into its file.
    void saved(const ObservationRecord &record);
    // The form holds another record now: opened or emptied.
    void replaced();

private:
    void offerDrafts();
    bool mayReplace(const QString &question, const QString &goAhead);
    // The form holds a record just opened or emptied: nothing to save yet.
    void startFrom(const ObservationRecord &record);

    AppPaths paths_;
    const QStringList &observerList_;
    Form form_;
    QWidget *dialogParent_;
    DraftKeeper *draft_ = nullptr;
    // The data folder's record files, read once while unchanged.
    RecordFolder::Catalog catalog_;
    QString reopenedFile_;
    // The file the form's record was last saved to or opened from.
    QString savedFile_;
    // Its bytes as they were read, to tell a change made meanwhile.
    QByteArray openedBytes_;
    // The record as last saved, opened or emptied for the next one.
    ObservationRecord savedRecord_;
};
