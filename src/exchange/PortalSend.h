#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "IndiciaSample.h"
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
        AlreadySent, // in the journal and unchanged, or recognised by its key
        HeldBack,    // not sendable: a taxon the warehouse lacks, a place of another strip, …
        Rejected,    // the warehouse refused it; message is its words
        Stale,       // changed on the warehouse since it was sent: nothing overwritten
        Failed,      // an answer that is none
        NotSent,     // the run stopped before it (no connection, password, cancelled)
    };
    QString fileName;
    Kind kind = Kind::NotSent;
    QString message;     // German, for every kind but Sent, Updated and AlreadySent
    QStringList notSent; // what of a sent record the sample lacks
};

struct RunOutcome {
    QList<RecordResult> results; // one a record, in the given order
    bool unauthorized = false;   // 401: the password is asked again
    bool noConnection = false;   // refused or timed out: the rest is kept for later
    bool cancelled = false;
    QString stopMessage; // German: why the run stopped early
};

class PortalRun {
public:
    PortalRun(WarehouseClient &client, QUuid installation, QString journalPath);

    // progress(done, total) before each record and at the end; false from
    // it cancels the run before the next record.
    RunOutcome send(const QList<RecordToSend> &records, const std::function<bool(int, int)> &progress = {});

private:
    enum class Step {
        Go,
        Stop,
    };
    // The ids of a record's taxa and its method, asked once a run.
    Step lookUp(const RecordFile::SavedRecord &record, SampleContext &context, RecordResult &result, RunOutcome &run);
    Step sendOne(const RecordToSend &record, SendJournal &journal, RecordResult &result, RunOutcome &run);
    // Stops the run on an answer that is no answer; false then.
    bool answered(const HttpAnswer &answer, RunOutcome &run);
    // ETag and occurrence ids of a sample recognised by its key.
    void fillFromWarehouse(const QString &sampleId, const RecordToSend &record, Sent &sent);

    WarehouseClient &client_;
    QUuid installation_;
    QString journalPath_;
    QHash<QString, std::optional<int>> taxonIds_;
    std::optional<QHash<QString, int>> methods_;
};

} // namespace Indicia
