// Preloaded into the real viewer by the reliability tests: from the first frame on, every new
// thread is refused, as by a system at its limit of threads. By then the toolkit and the renderer
// have started theirs. At exit it tells on stderr how many it refused:
//   "\nthreads refused: <n>\n"

#include <cstdio>

#include "tests/support/next_definition.h"
#include "tests/support/thread_refusal.h"

namespace {

// Destroyed at the process's exit, after the program's own static objects.
struct ExitReport {
    ~ExitReport() {
        std::fprintf(stderr, "\nthreads refused: %zu\n", velmora::testing::refusedThreadCount());
    }
} exitReport;

}  // namespace

extern "C" void glutSwapBuffers() {
    static const auto real = velmora::testing::nextDefinition<void (*)()>("glutSwapBuffers");
    real();
    velmora::testing::refuseNewThreads(true);
}
