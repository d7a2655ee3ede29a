#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks the command line names, once the caller has made its
// application object and whatever else the benchmarks need.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark that needs nothing but an application object.
#define NEMBRA_BENCHMARK_MAIN(Application)                                                                             \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        Application app(argc, argv);                                                                                   \
        return runBenchmarks(argc, argv);                                                                              \
    }
