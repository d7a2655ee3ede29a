// Sending 1,000 records of 20 taxa to a warehouse on loopback that answers
// as the recorded one does: the whole run, and the program's own part per
// record beside the warehouse's time (the warehouse runs in the same
// thread, its time is counted apart); then reading back their verification.
// Run: build/bin/bench_portal
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "FakeWarehouse.h"
#include "PortalReview.h"
#include "PortalSend.h"
#include "SyntheticRecords.h"
#include "WarehouseClient.h"

namespace {

Indicia::PortalSettings settingsOf(const FakeWarehouse &warehouse)
{
    Indicia::PortalSettings settings;
    settings.url = warehouse.url();
    settings.websiteId = settings.userId = settings.surveyId = settings.taxonListId = 1;
    settings.altitudeAttribute = QStringLiteral("smpAttr:21");
    settings.countAttribute = QStringLiteral("occAttr:3");
    return settings;
}

QList<Indicia::RecordToSend> records(int count, const QStringList &taxa)
{
    QList<Indicia::RecordToSend> out;
    for (int f = 0; f < count; ++f) {
        RecordFile::SavedRecord r = syntheticRecord(
            f, taxa, QStringLiteral("%1.05.2024").arg(1 + f % 28, 2, 10, QChar(u'0')), QStringLiteral("6505"));
        // The survey has no such method; the altitude is a whole number.
        r.sampleType.clear();
        r.altitude = QStringLiteral("240");
        out.append({QStringLiteral("record_%1.csv").arg(f, 5, 10, QChar(u'0')),
                    Indicia::SendJournal::sha256(RecordFile::fileBytes(r)), r});
    }
    return out;
}

void send1000(benchmark::State &state)
{
    QStringList taxa;
    for (int t = 0; t < 20; ++t)
        taxa.append(QStringLiteral("Taxon benchmarkensis %1").arg(t));
    const QList<Indicia::RecordToSend> chosen = records(1000, taxa);
    for (auto _ : state) {
        state.PauseTiming();
        FakeWarehouse warehouse;
        warehouse.moreTaxa = taxa;
        QTemporaryDir dir;
        WarehouseClient client(settingsOf(warehouse), warehouse.secret);
        Indicia::PortalRun run(client, QUuid::createUuidV5(QUuid(), QStringLiteral("bench")),
                               dir.filePath(Indicia::SendJournal::FileName));
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const Indicia::RunOutcome outcome = run.send(chosen);
        const qint64 total = clock.nsecsElapsed();
        state.PauseTiming();
        if (warehouse.created != 1000 || !warehouse.faults.isEmpty())
            state.SkipWithError("the warehouse did not take every record");
        state.counters["ms_per_record"] = double(total) / 1e6 / 1000;
        state.counters["program_ms_per_record"] = double(total - warehouse.serverNs) / 1e6 / 1000;
        state.counters["warehouse_ms_per_record"] = double(warehouse.serverNs) / 1e6 / 1000;
        benchmark::DoNotOptimize(outcome.results.size());
        state.ResumeTiming();
    }
}
BENCHMARK(send1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reading back what the verifiers said of 1,000 sent records of 20 taxa,
// one taxon of each decided with a comment: the program's own time beside
// the warehouse's.
void verification1000(benchmark::State &state)
{
    QStringList taxa;
    for (int t = 0; t < 20; ++t)
        taxa.append(QStringLiteral("Taxon benchmarkensis %1").arg(t));
    const QList<Indicia::RecordToSend> chosen = records(1000, taxa);
    QStringList names;
    for (const Indicia::RecordToSend &record : chosen)
        names.append(record.fileName);
    FakeWarehouse warehouse;
    warehouse.moreTaxa = taxa;
    QTemporaryDir dir;
    WarehouseClient client(settingsOf(warehouse), warehouse.secret);
    const QString journalPath = dir.filePath(Indicia::SendJournal::FileName);
    (void)Indicia::PortalRun(client, QUuid::createUuidV5(QUuid(), QStringLiteral("bench")), journalPath).send(chosen);
    const auto journal = Indicia::SendJournal::read(journalPath);
    if (warehouse.created != 1000 || !journal) {
        state.SkipWithError("the records were not sent");
        return;
    }
    for (const QString &name : std::as_const(names))
        warehouse.verify(journal->find(warehouse.url(), name)->occurrenceIds.value(taxa[0]).toInt(), "V", "1",
                         QStringLiteral("Bestätigt."));
    for (auto _ : state) {
        const qint64 serverBefore = warehouse.serverNs;
        QElapsedTimer clock;
        clock.start();
        const Indicia::ReviewRun run = Indicia::readReviews(client, *journal, names);
        const qint64 total = clock.nsecsElapsed();
        if (run.reviews.size() != 1000 || run.stopped)
            state.SkipWithError("not every record was read");
        state.counters["program_s"] = double(total - (warehouse.serverNs - serverBefore)) / 1e9;
        state.counters["warehouse_s"] = double(warehouse.serverNs - serverBefore) / 1e9;
        benchmark::DoNotOptimize(run.reviews.size());
    }
}
BENCHMARK(verification1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

NEMBRA_BENCHMARK_MAIN(QCoreApplication)
