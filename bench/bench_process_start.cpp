// The whole start of the program as a user meets it: a new process with the
// sample lists beside it, from exec to the form's first frame, against a
// program that shows a main window with one label, in the same run, and
// both in pairs.
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_process_start
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "BenchMain.h"

namespace {

// One start to the first frame; false when the program did not end by itself.
bool startOnce(const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NEMBRA_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.start(program, {});
    if (process.waitForFinished(10000) && process.exitCode() == 0)
        return true;
    process.kill();
    process.waitForFinished(1000);
    return false;
}

void runToFirstFrame(benchmark::State &state, const QString &program)
{
    for (auto _ : state) {
        if (!startOnce(program)) {
            state.SkipWithError("the program did not end by itself after its first frame");
            return;
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The program and the bare window one after the other, pair by pair, so
// that both meet the same load of the machine: the medians and the median
// of the pairs' ratios.
void pairedStart(benchmark::State &state)
{
    std::vector<double> program, bare, ratio;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!startOnce(QStringLiteral(NEMBRA_PROGRAM))) {
            state.SkipWithError("the program did not end by itself after its first frame");
            return;
        }
        program.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        if (!startOnce(QStringLiteral(NEMBRA_BARE_WINDOW))) {
            state.SkipWithError("the bare window did not end by itself after its first frame");
            return;
        }
        bare.push_back(clock.nsecsElapsed() / 1e6);
        ratio.push_back(program.back() / bare.back());
    }
    state.counters["program_ms"] = median(program);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ratio);
}
BENCHMARK(pairedStart)->Unit(benchmark::kMillisecond)->Iterations(30);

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
