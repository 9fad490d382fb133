// The patch prints its progress messages to standard output; the results go to standard error
// and to the file named by --benchmark_out, so that the messages can be thrown away without
// losing them.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "bench/offscreen_viewer.h"
#include "platform/allocator_settings.h"

namespace {

int usableCpuCount() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // As the viewer allocates, so that the rebuilds and their floors meet the same heap.
    velmora::applyAllocatorSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    benchmark::AddCustomContext("usable_cpus", std::to_string(usableCpuCount()));
    const char* rasterThreads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", rasterThreads ? rasterThreads : "unset");

    // Which Mesa renders the frames: the offscreen context, made current here.
    velmora::bench::OffscreenViewer::instance();
    const std::pair<GLenum, const char*> kGlStrings[] = {{GL_RENDERER, "gl_renderer"},
                                                         {GL_VERSION, "gl_version"}};
    for (auto [name, key] : kGlStrings) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        benchmark::AddCustomContext(key, text ? text : "unknown");
    }

    // The reporter's own colour choice looks at standard output, which is not where it writes.
    benchmark::ConsoleReporter console(isatty(STDERR_FILENO)
                                           ? benchmark::ConsoleReporter::OO_Defaults
                                           : benchmark::ConsoleReporter::OO_Tabular);
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    return 0;
}
