// A Darwin Core Archive of 10,000 records of 20 taxa each, as the records
// window hands them over (already read): the tables, the descriptors and the
// zip file. Run: build/bin/bench_darwincore
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "BenchMain.h"
#include "DarwinCoreArchive.h"
#include "SyntheticRecords.h"

namespace {

QList<DarwinCore::SourceRecord> records(int count)
{
    QList<DarwinCore::SourceRecord> out;
    QStringList taxa;
    for (int t = 0; t < 20; ++t)
        taxa.append(QStringLiteral("Achillea millefolium ssp. v%1").arg(t));
    for (int f = 0; f < count; ++f) {
        RecordFile::SavedRecord r = syntheticRecord(
            f, taxa,
            QStringLiteral("%1.%2.2026").arg(1 + f % 28, 2, 10, QChar(u'0')).arg(1 + f % 12, 2, 10, QChar(u'0')),
            QStringLiteral("5408"));
        r.altitude = QStringLiteral("300-450");
        out.append({QStringLiteral("record_%1.csv").arg(f, 5, 10, QChar(u'0')), r});
    }
    return out;
}

void archiveOf10000(benchmark::State &state)
{
    const QList<DarwinCore::SourceRecord> chosen = records(10000);
    DarwinCore::Dataset dataset;
    dataset.title = QStringLiteral("Flora");
    dataset.creator = QStringLiteral("Müller, Hans");
    dataset.published = QDate(2026, 12, 13);
    const QUuid installation = QUuid::createUuidV5(QUuid(), QStringLiteral("bench"));
    for (auto _ : state) {
        const DarwinCore::Archive archive = DarwinCore::buildArchive(chosen, installation, dataset);
        benchmark::DoNotOptimize(DarwinCore::archiveZip(archive).size());
        state.counters["occurrences"] = archive.occurrences;
    }
}
BENCHMARK(archiveOf10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

NEMBRA_BENCHMARK_MAIN(QCoreApplication)
