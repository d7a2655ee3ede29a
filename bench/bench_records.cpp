// The records window with 1,000 and with 10,000 record files (a decade of
// records) of 20 taxa each: the folder read the first time, read again with
// every file unchanged (kept from the first read), and the window made and
// shown with its table filled.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bin/bench_records
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchMain.h"
#include "CsvExport.h"
#include "RecordFolder.h"
#include "RecordsWindow.h"

namespace {

constexpr int TaxaPerFile = 20;

// One folder of each size for the whole run, filled once.
QString recordFolder(int files)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &made = folders[files];
    if (made)
        return made->path();
    made = std::make_unique<QTemporaryDir>();
    QTemporaryDir &dir = *made;
    {
        for (int f = 0; f < files; ++f) {
            ObservationRecord r;
            for (int t = 0; t < TaxaPerFile; ++t)
                r.taxa.append({QStringLiteral("Achillea millefolium ssp. v%1").arg(t), QStringLiteral("*"),
                               QStringLiteral("am Wegrand"), QString::number(t)});
            r.observers = {QStringLiteral("Müller, Hans"), QStringLiteral("Schäfer, Jürgen")};
            r.date =
                QStringLiteral("%1.%2.2026").arg(1 + f % 28, 2, 10, QChar(u'0')).arg(1 + f % 12, 2, 10, QChar(u'0'));
            r.locality = QStringLiteral("Fundort Nummer %1 am Bach").arg(f);
            r.spatialReference = QStringLiteral("3512%1;5412345").arg(f, 3, 10, QChar(u'0'));
            r.system = SystemChoice::spatial(QStringLiteral("GKr3"));
            r.radius = QStringLiteral("25");
            r.sampleType = QStringLiteral("Florist. Kartierung");
            r.gridReference = QStringLiteral("5408/132");
            r.gridSystem = SystemChoice::grid(QStringLiteral("QQQ"));
            r.description = QStringLiteral("Sonniger Hang über dem Bach, Weg und Wiese");
            QFile file(dir.filePath(QStringLiteral("record_%1.csv").arg(f, 5, 10, QChar(u'0'))));
            file.open(QIODevice::WriteOnly);
            file.write(CsvExport::prepareFile(r).bytes);
        }
    }
    return dir.path();
}

void listFirstTime(benchmark::State &state)
{
    const QString folder = recordFolder(int(state.range(0)));
    for (auto _ : state) {
        RecordFolder::Catalog catalog;
        benchmark::DoNotOptimize(catalog.scan(folder).size());
    }
}
BENCHMARK(listFirstTime)->Arg(1000)->Arg(10000)->ArgName("files")->Unit(benchmark::kMillisecond)->Iterations(5);

void listAgainUnchanged(benchmark::State &state)
{
    const QString folder = recordFolder(int(state.range(0)));
    RecordFolder::Catalog catalog;
    catalog.scan(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog.scan(folder).size());
}
BENCHMARK(listAgainUnchanged)->Arg(1000)->Arg(10000)->ArgName("files")->Unit(benchmark::kMillisecond)->Iterations(10);

// Ctrl+O to the shown window, the first time in a run and a later time.
void windowShown(benchmark::State &state)
{
    const QString folder = recordFolder(int(state.range(1)));
    RecordFolder::Catalog catalog;
    if (state.range(0))
        catalog.scan(folder);
    for (auto _ : state) {
        if (!state.range(0)) {
            state.PauseTiming();
            catalog = RecordFolder::Catalog();
            state.ResumeTiming();
        }
        TRecordsWindow window(catalog, folder, folder);
        window.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(windowShown)
    ->ArgsProduct({{0, 1}, {1000, 10000}})
    ->ArgNames({"kept", "files"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

NEMBRA_BENCHMARK_MAIN(QApplication)
