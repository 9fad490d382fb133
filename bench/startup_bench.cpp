// From launching the real viewer to its first "Number of triangles" line: window, context,
// banner, scene, and the first frame's rebuild. Needs a display (DISPLAY, e.g. a private Xvfb).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace velmora::bench {
namespace {

constexpr const char* kFirstFrameMessage = "Number of triangles";

// The viewer with its standard output on a pipe; stopped when this goes out of scope.
class LaunchedViewer {
  public:
    LaunchedViewer() {
        int ends[2];
        if (pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        char* argv[] = {const_cast<char*>(VELMORA_EXECUTABLE), nullptr};
        if (posix_spawn(&pid_, VELMORA_EXECUTABLE, &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        output_ = ends[0];
    }
    LaunchedViewer(const LaunchedViewer&) = delete;
    LaunchedViewer& operator=(const LaunchedViewer&) = delete;
    ~LaunchedViewer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    // Reads until the text appears; false if the output ends first.
    bool waitFor(const std::string& text) {
        if (pid_ <= 0) return false;
        std::string seen;
        char chunk[4096];
        while (seen.find(text) == std::string::npos) {
            const ssize_t got = read(output_, chunk, sizeof chunk);
            if (got <= 0) return false;
            seen.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

void startUp(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: set DISPLAY");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LaunchedViewer viewer;
        if (!viewer.waitFor(kFirstFrameMessage)) {
            state.SkipWithError("the viewer ended before its first frame");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

constexpr int kLaunches = 10;
BENCHMARK(startUp)->UseManualTime()->Iterations(kLaunches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
