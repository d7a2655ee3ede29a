// The whole start of the program as a user meets it: a new process with the
// sample lists beside it, from exec to the form's first frame, against a
// program that shows an empty Qt main window, in the same run.
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_process_start
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include "BenchMain.h"

namespace {

void runToFirstFrame(benchmark::State &state, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NEMBRA_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(program, {});
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            state.SkipWithError("the program did not end by itself after its first frame");
            process.kill();
            process.waitForFinished(1000);
            return;
        }
    }
}

void programStart(benchmark::State &state)
{
    runToFirstFrame(state, QStringLiteral(NEMBRA_PROGRAM));
}
BENCHMARK(programStart)->Unit(benchmark::kMillisecond)->Iterations(20);

void bareWindowStart(benchmark::State &state)
{
    runToFirstFrame(state, QStringLiteral(NEMBRA_BARE_WINDOW));
}
BENCHMARK(bareWindowStart)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

NEMBRA_BENCHMARK_MAIN(QCoreApplication)
