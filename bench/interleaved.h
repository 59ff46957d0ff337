#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quillan::bench {

// Google Benchmark's start-up with the repetitions of all benchmarks interleaved
// in random order (unless the command line says otherwise), so that a slow spell
// of a shared machine falls on every variant alike. False on an unknown argument.
inline bool InitializeInterleaved(int argc, char** argv) {
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace quillan::bench
