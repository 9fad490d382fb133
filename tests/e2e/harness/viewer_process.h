#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace velmora::e2e {

// How a child process ended, as waitpid reported it.
struct ExitStatus {
    bool exited = false;  // ended through exit or a return from main
    int code = 0;         // exit code, when exited
    int signal = 0;       // terminating signal, when not exited
};
std::string describe(const ExitStatus& status);

// The real velmora executable running as a child, with DISPLAY set to the display given (or
// removed when none is given) and LP_NUM_THREADS=2 for Mesa's software renderer. Its standard
// output and error are captured through pipes. The destructor kills and reaps it if it is still
// running, so no test leaves a viewer behind; the child is also killed if the test process dies.
class ViewerProcess {
  public:
    explicit ViewerProcess(const std::optional<std::string>& display);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Waits until the standard output, from byte `from` on, contains `text`.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout,
                       std::size_t from = 0);
    // Waits for the process to end; nothing if it is still running after the timeout.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    bool running();

    // Everything the process has written so far.
    const std::string& output();
    const std::string& errors();

  private:
    // Moves whatever the pipes hold into the buffers, waiting at most `timeout` for some.
    void drain(std::chrono::milliseconds timeout);
    void reap(int options);

    pid_t pid_ = -1;
    int stdoutPipe_ = -1;
    int stderrPipe_ = -1;
    std::string output_;
    std::string errors_;
    std::optional<ExitStatus> exitStatus_;
};

}  // namespace velmora::e2e
