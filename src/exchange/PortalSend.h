#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "IndiciaSample.h"
#include "PortalTaxa.h"
#include "RecordFile.h"
#include "SendJournal.h"
#include "WarehouseClient.h"

// One run of sending records to a warehouse: each record one sample, new
// ones posted, changed ones put over their sample, the journal written after
// every answer. A record sent before and not recorded (a run killed between
// the answer and the journal) is recognised by its key and recorded then.
namespace Indicia {

struct RecordToSend {
    QString fileName;
    QByteArray sha256; // of the file's bytes as they are now (hex)
    RecordFile::SavedRecord record;
};

struct RecordResult {
    enum class Kind {
        Sent,        // a new sample
        Updated,     // its sample, changed
        AlreadySent, // in the journal and unchanged, or recognised by its key and the same there
        HeldBack,    // not sendable: a taxon the warehouse lacks, a place of another strip, …
        Rejected,    // the warehouse refused it; message is its words
        Stale,       // changed on the warehouse since it was sent: nothing overwritten
        Deleted,     // its sample was deleted in the portal: sent again only when asked
        Failed,      // an answer that is none
        NotSent,     // the run stopped before it (no connection, password, cancelled)
    };
    QString fileName;
    Kind kind = Kind::NotSent;
    QString message;         // German, for every kind but Sent, Updated and AlreadySent
    QStringList notSent;     // what of a sent record the sample lacks
    QStringList unknownTaxa; // names the portal's list does not hold (HeldBack)
    bool recognised = false; // the portal had it without the journal knowing
    // The portal holds something the record does not (a method or a taxon
    // that could not be removed there): the record stays "geändert".
    bool portalDiffers = false;
};

struct RunOutcome {
    enum class Stop {
        None,
        Unauthorized, // 401: the password is asked again
        NoConnection, // refused, timed out, an answer too large: the rest is kept for later
        Cancelled,
        Journal, // the journal cannot be written: nothing more is sent
    };
    QList<RecordResult> results; // one a record, in the given order
    Stop stop = Stop::None;
    QString stopMessage; // German: why the run stopped early
};

class PortalRun {
public:
    PortalRun(WarehouseClient &client, QUuid installation, QString journalPath);

    // The user's choices for names the list lacks (see PortalTaxa).
    void setTaxonChoices(const PortalTaxa &choices) { choices_ = choices; }
    // Records whose sample was deleted in the portal and that the user
    // wants sent again as new samples.
    void setSendAgain(const QSet<QString> &fileNames) { sendAgain_ = fileNames; }

    // progress(done, total) before each record and at the end; false from
    // it cancels the run before the next record.
    RunOutcome send(const QList<RecordToSend> &records, const std::function<bool(int, int)> &progress = {});

private:
    enum class Step {
        Go,
        Stop,
    };
    // What the portal holds of a sample; nothing when it was deleted there.
    struct Held {
        QString etag;
        QJsonObject values;
        QList<PortalOccurrence> occurrences;
    };
    enum class Read {
        Held,
        Deleted,
        Failed, // result says why
        Stop,
    };

    // The ids of a record's taxa and its method, asked once a run.
    Step lookUp(const RecordFile::SavedRecord &record, SampleContext &context, RecordResult &result, RunOutcome &run);
    // The id of a name: the user's choice, else the list's name as written,
    // else with its authority; nothing for a name the list lacks, 0 for one
    // the user chose not to send.
    Step taxonId(const QString &name, std::optional<int> &id, RecordResult &result, RunOutcome &run);
    Step sendOne(const RecordToSend &record, SendJournal &journal, RecordResult &result, RunOutcome &run);
    Read readBack(const QString &sampleId, Held &held, RecordResult &result, RunOutcome &run);
    // The difference between the record and what the portal holds, put over
    // the sample (when there is one) and recorded in `sent`.
    Step putDifference(const RecordToSend &record, const SampleRequest &request, const Held &held, Sent &sent,
                       RecordResult &result, RunOutcome &run);
    // A refusal of the warehouse said for the record; the run stops on 401.
    Step refused(const SampleAnswer &answer, const RecordToSend &record, RecordResult &result, RunOutcome &run);
    // Stops the run on an answer that is no answer; false then.
    bool answered(const HttpAnswer &answer, RunOutcome &run);

    WarehouseClient &client_;
    QUuid installation_;
    QString journalPath_;
    PortalTaxa choices_;
    QSet<QString> sendAgain_;
    QHash<QString, std::optional<int>> taxonIds_;
    std::optional<QHash<QString, int>> methods_;
};

// The names of the warehouse's list a user may choose for a name it lacks:
// what candidateQueries find, the nearest spellings first (the program's
// own near search), each once; at most `limit`.
Outcome<QList<PortalTaxon>> taxonCandidates(WarehouseClient &client, const QString &name, int limit = 30);

} // namespace Indicia
