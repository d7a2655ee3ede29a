#include "PortalSend.h"

#include <QDateTime>
#include <QJsonArray>

#include "DarwinCoreTerms.h"
#include "TaxonLookup.h"

namespace Indicia {

namespace {

QString quoted(const QString &fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
}

QString deletedMessage(const QString &fileName)
{
    return QStringLiteral("Die Aufnahme %1 wurde im Portal gelöscht; sie wird nur auf Wunsch als neue Aufnahme "
                          "gesendet.")
        .arg(quoted(fileName));
}

QString staleMessage(const QString &fileName, const QString &why)
{
    return QStringLiteral("Die Aufnahme %1 wurde im Portal inzwischen geändert; dort wird nichts überschrieben (%2).")
        .arg(quoted(fileName), why);
}

// A record whose sample was deleted in the portal: said, and marked so in
// what goes to the journal.
void markDeleted(const QString &fileName, Sent &sent, RecordResult &result)
{
    result.kind = RecordResult::Kind::Deleted;
    result.message = deletedMessage(fileName);
    sent.deletedInPortal = true;
}

// The sample's key of a record sent again after a deletion in the portal:
// the record's own key with the number of the sending.
QString keyAgain(const QString &ownKey, const QString &lastKey)
{
    int n = 1;
    if (lastKey.startsWith(ownKey + u'#'))
        n = lastKey.mid(ownKey.size() + 1).toInt();
    return QStringLiteral("%1#%2").arg(ownKey).arg(std::max(n, 1) + 1);
}

} // namespace

PortalRun::PortalRun(WarehouseClient &client, QUuid installation, QString journalPath)
    : client_(client)
    , installation_(installation)
    , journalPath_(std::move(journalPath))
{
}

bool PortalRun::answered(const HttpAnswer &answer, RunOutcome &run)
{
    if (answer.answered() && answer.status != 401)
        return true;
    if (answer.status == 401) {
        run.stop = RunOutcome::Stop::Unauthorized;
        const SampleAnswer said = readSampleAnswer(401, {}, answer.body, 0);
        run.stopMessage = QStringLiteral("Das Portal nimmt die Anmeldung nicht an: %1").arg(said.message);
    } else if (answer.failure == HttpAnswer::Failure::Cancelled) {
        run.stop = RunOutcome::Stop::Cancelled;
        run.stopMessage = QStringLiteral("abgebrochen");
    } else {
        run.stop = RunOutcome::Stop::NoConnection;
        run.stopMessage = client_.failureText(answer);
    }
    return false;
}

PortalRun::Step PortalRun::taxonId(const QString &name, std::optional<int> &id, RecordResult &result, RunOutcome &run)
{
    const PortalSettings &settings = client_.settings();
    if (const auto chosen = choices_.find(settings.url, settings.taxonListId, name)) {
        id = chosen->taxonId;
        return Step::Go;
    }
    if (const auto asked = taxonIds_.constFind(name); asked != taxonIds_.constEnd()) {
        id = *asked;
        return Step::Go;
    }
    // The name as written; a name with its authority is found only when the
    // warehouse is told to look at authorities too.
    for (const bool authorities : {false, true}) {
        if (authorities && !mayHoldAuthority(name))
            break;
        const HttpAnswer answer = client_.get(taxonSearchResource(name, settings.taxonListId, authorities));
        if (!answered(answer, run))
            return Step::Stop;
        const auto rows = answer.status == 200
            ? readTaxonRows(answer.body)
            : Outcome<QList<PortalTaxon>>::failure(readSampleAnswer(answer.status, {}, answer.body, 0).message);
        if (!rows) {
            result.kind = RecordResult::Kind::Failed;
            result.message = QStringLiteral("Die Sippe \"%1\" kann im Portal nicht gesucht werden: %2")
                                 .arg(name, rows.reason());
            return Step::Go;
        }
        id = matchTaxon(*rows, name);
        if (id)
            break;
    }
    taxonIds_.insert(name, id);
    return Step::Go;
}

PortalRun::Step PortalRun::lookUp(const RecordFile::SavedRecord &record, SampleContext &context, RecordResult &result,
                                  RunOutcome &run)
{
    for (const TaxonRow &taxon : record.taxa) {
        std::optional<int> id;
        if (taxonId(taxon.name, id, result, run) == Step::Stop)
            return Step::Stop;
        if (result.kind == RecordResult::Kind::Failed)
            return Step::Go;
        if (!id)
            result.unknownTaxa.append(taxon.name);
        else if (*id > 0)
            context.taxonIds.insert(taxon.name, *id);
        else {
            context.leftOut.append(taxon.name);
            result.notSent.append(QStringLiteral("die Sippe \"%1\" (nicht senden)").arg(taxon.name));
        }
    }
    if (!result.unknownTaxa.isEmpty()) {
        result.kind = RecordResult::Kind::HeldBack;
        result.message = QStringLiteral("Die Aufnahme %1 wird nicht gesendet: Das Portal kennt %2 nicht: %3")
                             .arg(quoted(result.fileName),
                                  result.unknownTaxa.size() == 1 ? QStringLiteral("die Sippe")
                                                                 : QStringLiteral("die Sippen"),
                                  result.unknownTaxa.join(QStringLiteral(", ")));
        return Step::Go;
    }
    if (const auto chosen = client_.settings().methods.constFind(record.sampleType);
        !record.sampleType.isEmpty() && chosen != client_.settings().methods.constEnd()) {
        context.sampleMethodId = *chosen;
        return Step::Go;
    }
    if (!record.sampleType.isEmpty() && !methods_) {
        // The survey's sample methods, from the warehouse's list of them.
        QHash<QString, int> terms;
        const HttpAnswer lists = client_.get(QStringLiteral("termlists?external_key=indicia%3Asample_methods"));
        if (!answered(lists, run))
            return Step::Stop;
        const auto ids = lists.status == 200 ? readIds(lists.body) : Outcome<QList<int>>(QList<int>());
        for (const int id : ids ? *ids : QList<int>()) {
            const HttpAnswer answer = client_.get(QStringLiteral("termlists/%1/terms").arg(id));
            if (!answered(answer, run))
                return Step::Stop;
            if (const auto found = answer.status == 200 ? readTerms(answer.body)
                                                        : Outcome<QHash<QString, int>>(QHash<QString, int>()))
                terms.insert(*found);
        }
        methods_ = terms;
    }
    if (!record.sampleType.isEmpty() && methods_->contains(record.sampleType))
        context.sampleMethodId = methods_->value(record.sampleType);
    return Step::Go;
}

PortalRun::Read PortalRun::readBack(const QString &sampleId, Held &held, RecordResult &result, RunOutcome &run)
{
    const HttpAnswer sample = client_.get(QStringLiteral("samples/") + sampleId);
    if (!answered(sample, run))
        return Read::Stop;
    if (sample.status == 404)
        return Read::Deleted;
    const auto values = sample.status == 200
        ? readSampleValues(sample.body)
        : Outcome<QJsonObject>::failure(readSampleAnswer(sample.status, {}, sample.body, 0).message);
    const HttpAnswer occurrences = values ? client_.get(QStringLiteral("occurrences?sample_id=") + sampleId)
                                          : HttpAnswer();
    if (values && !answered(occurrences, run))
        return Read::Stop;
    const auto rows = !values       ? Outcome<QList<PortalOccurrence>>::failure(values.reason())
        : occurrences.status == 200 ? readOccurrences(occurrences.body)
                                    : Outcome<QList<PortalOccurrence>>::failure(
                                        readSampleAnswer(occurrences.status, {}, occurrences.body, 0).message);
    if (!rows) {
        result.kind = RecordResult::Kind::Failed;
        result.message = QStringLiteral("Die Aufnahme %1 kann im Portal nicht gelesen werden: %2")
                             .arg(quoted(result.fileName), rows.reason());
        return Read::Failed;
    }
    held.etag = QString::fromLatin1(sample.etag);
    held.values = *values;
    held.occurrences = *rows;
    return Read::Held;
}

PortalRun::Step PortalRun::refused(const SampleAnswer &answer, const RecordToSend &record, RecordResult &result,
                                   RunOutcome &run)
{
    switch (answer.kind) {
    case SampleAnswer::Kind::Unauthorized:
        run.stop = RunOutcome::Stop::Unauthorized;
        run.stopMessage = QStringLiteral("Das Portal nimmt die Anmeldung nicht an: %1").arg(answer.message);
        return Step::Stop;
    case SampleAnswer::Kind::Rejected:
        result.kind = RecordResult::Kind::Rejected;
        result.message = QStringLiteral("Das Portal lehnt die Aufnahme %1 ab: %2")
                             .arg(quoted(record.fileName), answer.message);
        return Step::Go;
    case SampleAnswer::Kind::Stale:
        result.kind = RecordResult::Kind::Stale;
        result.message = staleMessage(record.fileName, answer.message);
        return Step::Go;
    default:
        result.kind = RecordResult::Kind::Failed;
        result.message = QStringLiteral("Die Aufnahme %1 wurde nicht gesendet: %2")
                             .arg(quoted(record.fileName), answer.message);
        return Step::Go;
    }
}

PortalRun::Step PortalRun::putDifference(const RecordToSend &record, const SampleRequest &request, const Held &held,
                                         Sent &sent, RecordResult &result, RunOutcome &run)
{
    const Correction correction = correctionOf(request, client_.settings(), held.values, held.occurrences,
                                               sent.occurrenceIds);
    result.notSent += correction.notCarried;
    result.portalDiffers = !correction.notCarried.isEmpty();
    sent.occurrenceIds = correction.kept;
    sent.etag = held.etag;
    if (correction.body.isEmpty()) {
        result.kind = RecordResult::Kind::AlreadySent;
        return Step::Go;
    }
    const HttpAnswer http = client_.send("PUT", QStringLiteral("samples/") + sent.sampleId, correction.body,
                                         held.etag.toLatin1());
    if (!answered(http, run))
        return Step::Stop;
    const SampleAnswer answer = readSampleAnswer(http.status, http.etag, http.body, correction.occurrencesSent);
    switch (answer.kind) {
    case SampleAnswer::Kind::Saved: {
        result.kind = RecordResult::Kind::Updated;
        sent.etag = answer.etag;
        const QStringList ids = answer.occurrenceIds.mid(correction.occurrencesSent - correction.added.size());
        for (qsizetype i = 0; i < correction.added.size(); ++i)
            sent.occurrenceIds.insert(correction.added[i], ids[i]);
        return Step::Go;
    }
    case SampleAnswer::Kind::Stale: {
        // Changed or deleted in the portal between reading and putting.
        Held again;
        const Read read = readBack(sent.sampleId, again, result, run);
        if (read == Read::Stop)
            return Step::Stop;
        if (read == Read::Deleted) {
            markDeleted(record.fileName, sent, result);
            return Step::Go;
        }
        result.kind = RecordResult::Kind::Stale;
        result.message = staleMessage(record.fileName, answer.message);
        return Step::Go;
    }
    case SampleAnswer::Kind::Duplicate: {
        // A 409 cannot answer a put: an answer that is none.
        SampleAnswer none;
        none.message = QStringLiteral("Die Antwort des Portals ist nicht die erwartete.");
        return refused(none, record, result, run);
    }
    default:
        return refused(answer, record, result, run);
    }
}

PortalRun::Step PortalRun::sendOne(const RecordToSend &record, SendJournal &journal, RecordResult &result,
                                   RunOutcome &run)
{
    const QString url = client_.settings().url;
    const SendJournal::State state = journal.stateOfHash(url, record.fileName, record.sha256);
    if (state == SendJournal::State::Sent) {
        result.kind = RecordResult::Kind::AlreadySent;
        return Step::Go;
    }
    const Sent *before = journal.find(url, record.fileName);
    const bool again = state == SendJournal::State::Deleted && sendAgain_.contains(record.fileName);
    if (state == SendJournal::State::Deleted && !again) {
        result.kind = RecordResult::Kind::Deleted;
        result.message = deletedMessage(record.fileName);
        return Step::Go;
    }
    SampleContext context{client_.settings(), installation_, record.fileName, {}, {}, {}};
    if (lookUp(record.record, context, result, run) == Step::Stop)
        return Step::Stop;
    if (result.kind == RecordResult::Kind::Failed || result.kind == RecordResult::Kind::HeldBack)
        return Step::Go;
    const auto built = sampleRequest(record.record, context);
    if (!built) {
        result.kind = RecordResult::Kind::HeldBack;
        result.message = QStringLiteral("Die Aufnahme %1 wird nicht gesendet: %2")
                             .arg(quoted(record.fileName), built.reason());
        return Step::Go;
    }
    SampleRequest request = *built;
    result.notSent += request.notSent;

    Sent sent;
    const QString ownKey = DarwinCore::eventId(installation_, record.fileName);
    if (before && !again)
        sent = *before;
    sent.sha256 = record.sha256;
    sent.complete = true;
    if (again) {
        sent.key = keyAgain(ownKey, before->key);
        QJsonObject values = request.body.value(QStringLiteral("values")).toObject();
        values.insert(QStringLiteral("external_key"), sent.key);
        request.body.insert(QStringLiteral("values"), values);
    } else if (!sent.key.isEmpty()) {
        QJsonObject values = request.body.value(QStringLiteral("values")).toObject();
        values.insert(QStringLiteral("external_key"), sent.key);
        request.body.insert(QStringLiteral("values"), values);
    }

    if (state == SendJournal::State::Changed && before) {
        // Saved back after it was sent: the difference from what the portal
        // holds, unless someone changed the sample there meanwhile.
        Held held;
        const Read read = readBack(sent.sampleId, held, result, run);
        if (read == Read::Stop)
            return Step::Stop;
        if (read == Read::Failed)
            return Step::Go;
        if (read == Read::Deleted) {
            sent = *before;
            markDeleted(record.fileName, sent, result);
        } else if (!before->etag.isEmpty() && held.etag != before->etag
                   && !correctionOf(request, client_.settings(), held.values, held.occurrences, sent.occurrenceIds)
                           .body.isEmpty()) {
            // Changed there since, and not to what the file holds (an answer
            // of ours that was lost would be): nothing is overwritten.
            result.kind = RecordResult::Kind::Stale;
            result.message = staleMessage(record.fileName,
                                          QStringLiteral("If-Match condition not met. Record may "
                                                         "have been updated by another user."));
            return Step::Go;
        } else if (putDifference(record, request, held, sent, result, run) == Step::Stop) {
            return Step::Stop;
        }
    } else {
        const HttpAnswer http = client_.send("POST", QStringLiteral("samples"), request.body);
        if (!answered(http, run))
            return Step::Stop;
        const SampleAnswer answer = readSampleAnswer(http.status, http.etag, http.body, int(request.taxa.size()));
        switch (answer.kind) {
        case SampleAnswer::Kind::Saved:
            result.kind = RecordResult::Kind::Sent;
            sent.sampleId = answer.sampleId;
            sent.etag = answer.etag;
            sent.deletedInPortal = false;
            sent.occurrenceIds.clear();
            for (qsizetype i = 0; i < request.taxa.size(); ++i)
                sent.occurrenceIds.insert(request.taxa[i], answer.occurrenceIds[i]);
            break;
        case SampleAnswer::Kind::Duplicate: {
            // The portal has this key though the journal does not know it (an
            // answer lost, a journal lost, another copy of the program): what
            // it holds is read, and the difference sent.
            result.recognised = true;
            sent.sampleId = answer.sampleId;
            sent.occurrenceIds.clear();
            Held held;
            const Read read = readBack(answer.sampleId, held, result, run);
            if (read == Read::Stop)
                return Step::Stop;
            if (read == Read::Failed)
                return Step::Go;
            if (read == Read::Deleted) {
                markDeleted(record.fileName, sent, result);
                break;
            }
            if (putDifference(record, request, held, sent, result, run) == Step::Stop)
                return Step::Stop;
            break;
        }
        default:
            return refused(answer, record, result, run);
        }
    }
    switch (result.kind) {
    case RecordResult::Kind::Sent:
    case RecordResult::Kind::Updated:
    case RecordResult::Kind::AlreadySent:
    case RecordResult::Kind::Deleted:
        break;
    default:
        return Step::Go; // nothing the portal holds changed
    }
    // What the portal holds beside the record keeps it "geändert"; what the
    // portal cannot take at all (named in notSent) does not, since sending
    // again would not change it.
    sent.complete = !result.portalDiffers;
    sent.sentAt = QDateTime::currentDateTimeUtc();
    if (const Outcome<> written = journal.append(journalPath_, url, record.fileName, sent); !written) {
        run.stop = RunOutcome::Stop::Journal;
        run.stopMessage = QStringLiteral("Das Protokoll der gesendeten Aufnahmen kann nicht geschrieben werden: %1")
                              .arg(written.reason());
        return Step::Stop;
    }
    return Step::Go;
}

RunOutcome PortalRun::send(const QList<RecordToSend> &records, const std::function<bool(int, int)> &progress)
{
    RunOutcome run;
    const int total = int(records.size());
    auto journal = SendJournal::read(journalPath_);
    bool stopped = false;
    if (!journal) {
        run.stop = RunOutcome::Stop::Journal;
        run.stopMessage = journal.reason();
        stopped = true;
    } else if (const Outcome<> writable = SendJournal::prepare(journalPath_); !writable) {
        // Nothing goes out that the journal could not hold.
        run.stop = RunOutcome::Stop::Journal;
        run.stopMessage = QStringLiteral("Das Protokoll der gesendeten Aufnahmen kann nicht geschrieben werden: %1")
                              .arg(writable.reason());
        stopped = true;
    } else if (journal->wantsCompaction()) {
        // Only the latest line of each record, written anew; a failure
        // leaves the old log, which says the same.
        (void)journal->write(journalPath_);
    }
    for (int i = 0; i < total; ++i) {
        RecordResult result;
        result.fileName = records[i].fileName;
        if (!stopped && progress && !progress(i, total)) {
            run.stop = RunOutcome::Stop::Cancelled;
            stopped = true;
        }
        if (!stopped && sendOne(records[i], *journal, result, run) == Step::Stop) {
            stopped = true;
            // A sample the portal took before the journal failed counts as sent.
            if (run.stop != RunOutcome::Stop::Journal)
                result.kind = RecordResult::Kind::NotSent;
        }
        if (stopped && result.kind == RecordResult::Kind::NotSent && result.message.isEmpty())
            result.message = run.stop == RunOutcome::Stop::Cancelled ? QStringLiteral("abgebrochen") : run.stopMessage;
        run.results.append(result);
    }
    if (progress && !stopped)
        progress(total, total);
    return run;
}

Outcome<QList<PortalTaxon>> taxonCandidates(WarehouseClient &client, const QString &name, int limit)
{
    QList<PortalTaxon> pool;
    QSet<int> seen;
    for (const QString &query : candidateQueries(name)) {
        const HttpAnswer answer = client.get(taxonSearchResource(query, client.settings().taxonListId));
        if (!answer.answered())
            return Outcome<QList<PortalTaxon>>::failure(client.failureText(answer));
        const auto rows = answer.status == 200
            ? readTaxonRows(answer.body)
            : Outcome<QList<PortalTaxon>>::failure(readSampleAnswer(answer.status, {}, answer.body, 0).message);
        if (!rows)
            return Outcome<QList<PortalTaxon>>::failure(rows.reason());
        for (const PortalTaxon &row : *rows)
            if (!seen.contains(row.id)) {
                seen.insert(row.id);
                pool.append(row);
            }
    }
    // The nearest spellings of the name first, by the program's own near
    // search; the rest as the warehouse listed them.
    QStringList names;
    for (const PortalTaxon &row : std::as_const(pool))
        names.append(row.taxon);
    const QStringList near = TaxonIndex(names).findNear(name, limit);
    QList<PortalTaxon> ordered;
    for (const QString &taxon : near)
        for (const PortalTaxon &row : std::as_const(pool))
            if (row.taxon == taxon && !ordered.contains(row))
                ordered.append(row);
    for (const PortalTaxon &row : std::as_const(pool))
        if (!ordered.contains(row))
            ordered.append(row);
    return ordered.mid(0, limit);
}

} // namespace Indicia
