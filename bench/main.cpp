// The patch prints its progress messages to standard output; the results go to standard error
// and to the file named by --benchmark_out, so that the messages can be thrown away without
// losing them.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int usableCpuCount() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    benchmark::AddCustomContext("usable_cpus", std::to_string(usableCpuCount()));
    const char* rasterThreads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", rasterThreads ? rasterThreads : "unset");

    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    return 0;
}
