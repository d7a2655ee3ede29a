#include "PortalSend.h"

#include <QDateTime>
#include <QJsonArray>

#include "DarwinCoreTerms.h"

namespace Indicia {

namespace {

QString quoted(const QString &fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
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
        run.unauthorized = true;
        const SampleAnswer said = readSampleAnswer(401, {}, answer.body, 0);
        run.stopMessage = QStringLiteral("Das Portal nimmt die Anmeldung nicht an: %1").arg(said.message);
    } else if (answer.failure == HttpAnswer::Failure::TooLarge) {
        run.noConnection = true;
        run.stopMessage = QStringLiteral("Die Antwort des Portals ist zu groß.");
    } else {
        run.noConnection = true;
        run.stopMessage = answer.failure == HttpAnswer::Failure::TimedOut
            ? QStringLiteral("keine Antwort des Portals innerhalb von %1 Sekunden").arg(client_.timeoutMs() / 1000)
            : QStringLiteral("keine Verbindung zum Portal");
    }
    return false;
}

PortalRun::Step PortalRun::lookUp(const RecordFile::SavedRecord &record, SampleContext &context, RecordResult &result,
                                  RunOutcome &run)
{
    const int list = client_.settings().taxonListId;
    for (const TaxonRow &taxon : record.taxa) {
        if (!taxonIds_.contains(taxon.name)) {
            const HttpAnswer answer = client_.get(taxonSearchResource(taxon.name, list));
            if (!answered(answer, run))
                return Step::Stop;
            const auto found = answer.status == 200
                ? readTaxonSearch(answer.body, taxon.name)
                : Outcome<std::optional<int>>::failure(readSampleAnswer(answer.status, {}, answer.body, 0).message);
            if (!found) {
                result.kind = RecordResult::Kind::Failed;
                result.message = QStringLiteral("Die Sippe \"%1\" kann im Portal nicht gesucht werden: %2")
                                     .arg(taxon.name, found.reason());
                return Step::Go;
            }
            taxonIds_.insert(taxon.name, *found);
        }
        if (const std::optional<int> id = taxonIds_.value(taxon.name))
            context.taxonIds.insert(taxon.name, *id);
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

void PortalRun::fillFromWarehouse(const QString &sampleId, const RecordToSend &record, Sent &sent)
{
    // What the warehouse keeps of a sample sent in a run that ended before
    // its journal was written: its version, and its occurrences by key.
    const HttpAnswer sample = client_.get(QStringLiteral("samples/") + sampleId);
    if (sample.answered() && sample.status == 200)
        sent.etag = QString::fromLatin1(sample.etag);
    const HttpAnswer occurrences = client_.get(QStringLiteral("occurrences?sample_id=") + sampleId);
    if (!occurrences.answered() || occurrences.status != 200)
        return;
    if (const auto keys = readOccurrenceKeys(occurrences.body))
        for (const TaxonRow &taxon : record.record.taxa)
            if (const QString id = keys->value(DarwinCore::occurrenceId(installation_, record.fileName, taxon.name));
                !id.isEmpty())
                sent.occurrenceIds.insert(taxon.name, id);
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
    SampleContext context{client_.settings(), installation_, record.fileName, {}, {}};
    if (lookUp(record.record, context, result, run) == Step::Stop)
        return Step::Stop;
    if (result.kind == RecordResult::Kind::Failed)
        return Step::Go;
    const auto request = sampleRequest(record.record, context);
    if (!request) {
        result.kind = RecordResult::Kind::HeldBack;
        result.message = QStringLiteral("Die Aufnahme %1 wird nicht gesendet: %2")
                             .arg(quoted(record.fileName), request.reason());
        return Step::Go;
    }
    result.notSent = request->notSent;

    Sent sent;
    sent.sha256 = record.sha256;
    HttpAnswer http;
    int occurrencesSent = 0;
    QStringList newTaxa;
    const Sent *before = journal.find(url, record.fileName);
    if (state == SendJournal::State::Changed && before) {
        // The same sample, changed: its fields, and the taxa added since.
        sent = *before;
        sent.sha256 = record.sha256;
        QJsonObject values = request->body.value(QStringLiteral("values")).toObject();
        values.remove(QStringLiteral("survey_id"));
        values.remove(QStringLiteral("external_key"));
        QJsonArray occurrences;
        const QJsonArray all = request->body.value(QStringLiteral("occurrences")).toArray();
        for (qsizetype i = 0; i < record.record.taxa.size() && i < all.size(); ++i)
            if (!before->occurrenceIds.contains(record.record.taxa[i].name)) {
                occurrences.append(all[i]);
                newTaxa.append(record.record.taxa[i].name);
            }
        QStringList names;
        for (const TaxonRow &taxon : record.record.taxa)
            names.append(taxon.name);
        for (auto it = before->occurrenceIds.constBegin(); it != before->occurrenceIds.constEnd(); ++it)
            if (!names.contains(it.key()))
                result.notSent.append(QStringLiteral("das Entfernen der Sippe \"%1\"").arg(it.key()));
        QJsonObject body{{QStringLiteral("values"), values}};
        if (!occurrences.isEmpty())
            body.insert(QStringLiteral("occurrences"), occurrences);
        if (sent.etag.isEmpty()) {
            const HttpAnswer current = client_.get(QStringLiteral("samples/") + sent.sampleId);
            if (!answered(current, run))
                return Step::Stop;
            sent.etag = QString::fromLatin1(current.etag);
        }
        occurrencesSent = int(occurrences.size());
        http = client_.send("PUT", QStringLiteral("samples/") + sent.sampleId, body, sent.etag.toLatin1());
    } else {
        for (const TaxonRow &taxon : record.record.taxa)
            newTaxa.append(taxon.name);
        occurrencesSent = int(newTaxa.size());
        http = client_.send("POST", QStringLiteral("samples"), request->body);
    }
    if (!answered(http, run))
        return Step::Stop;
    const SampleAnswer answer = readSampleAnswer(http.status, http.etag, http.body, occurrencesSent);
    switch (answer.kind) {
    case SampleAnswer::Kind::Saved:
        result.kind = state == SendJournal::State::Changed && before ? RecordResult::Kind::Updated
                                                                     : RecordResult::Kind::Sent;
        sent.sampleId = answer.sampleId;
        sent.etag = answer.etag;
        for (qsizetype i = 0; i < newTaxa.size(); ++i)
            sent.occurrenceIds.insert(newTaxa[i], answer.occurrenceIds[i]);
        break;
    case SampleAnswer::Kind::Duplicate:
        // Sent in an earlier run whose journal was not written: recorded
        // now, never sent twice.
        result.kind = RecordResult::Kind::AlreadySent;
        sent.sampleId = answer.sampleId;
        fillFromWarehouse(answer.sampleId, record, sent);
        break;
    case SampleAnswer::Kind::Rejected:
        result.kind = RecordResult::Kind::Rejected;
        result.message = QStringLiteral("Das Portal lehnt die Aufnahme %1 ab: %2")
                             .arg(quoted(record.fileName), answer.message);
        return Step::Go;
    case SampleAnswer::Kind::Stale:
        result.kind = RecordResult::Kind::Stale;
        result.message = QStringLiteral("Die Aufnahme %1 wurde im Portal inzwischen geändert; dort wird nichts "
                                        "überschrieben (%2).")
                             .arg(quoted(record.fileName), answer.message);
        return Step::Go;
    case SampleAnswer::Kind::Unauthorized:
        run.unauthorized = true;
        run.stopMessage = QStringLiteral("Das Portal nimmt die Anmeldung nicht an: %1").arg(answer.message);
        return Step::Stop;
    case SampleAnswer::Kind::Failed:
        result.kind = RecordResult::Kind::Failed;
        result.message = QStringLiteral("Die Aufnahme %1 wurde nicht gesendet: %2")
                             .arg(quoted(record.fileName), answer.message);
        return Step::Go;
    }
    sent.sentAt = QDateTime::currentDateTimeUtc();
    if (const Outcome<> written = journal.append(journalPath_, url, record.fileName, sent); !written) {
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
        run.stopMessage = journal.reason();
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
            run.cancelled = true;
            stopped = true;
        }
        if (!stopped && sendOne(records[i], *journal, result, run) == Step::Stop) {
            stopped = true;
            result.kind = RecordResult::Kind::NotSent;
        }
        if (stopped && result.message.isEmpty())
            result.message = run.cancelled ? QStringLiteral("abgebrochen") : run.stopMessage;
        run.results.append(result);
    }
    if (progress && !stopped)
        progress(total, total);
    return run;
}

} // namespace Indicia
