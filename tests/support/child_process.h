#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

using Clock = std::chrono::steady_clock;

// Changes to the inherited environment: a name mapped to a value sets it, to nullopt unsets it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// How a child ended, as waitpid reported it.
struct ExitStatus {
    bool exited = false;  // ended through exit or a return from main
    int code = 0;         // exit code, when exited
    int signal = 0;       // terminating signal, when not exited
};
std::string describe(const ExitStatus& status);

// How a child ends its lines. A Windows program's console writes CRLF; collected as
// WindowsConsole, each CRLF becomes a line feed, so that its text compares with a Linux one.
enum class LineEnds { LineFeed, WindowsConsole };

// A started program, found on PATH, whose standard output and error are collected as they come.
// The destructor kills and reaps it if it is still running, so that no test leaves a process
// behind; it is also killed if the test process dies.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                 LineEnds lineEnds = LineEnds::LineFeed);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Everything the child has written so far.
    const std::string& output();
    const std::string& errors();

    // Closes the reading end of the child's standard output, as a reader does that goes away;
    // the child's writes there fail from then on.
    void stopReadingOutput();

    // Collects output until `done` holds for it or the deadline passes; tells which.
    bool waitForOutput(const std::function<bool(const std::string&)>& done,
                       Clock::time_point deadline);
    // Collects output until the child ends; nullopt if it was still running at the deadline.
    std::optional<ExitStatus> waitForExit(Clock::time_point deadline);

  private:
    bool pipesOpen() const;
    // Reads what has come, waiting for it at most until the deadline; returns the bytes read.
    std::size_t collect(Clock::time_point deadline);
    void collectWhatHasCome();

    pid_t pid_ = -1;
    int outputPipe_ = -1;
    int errorPipe_ = -1;
    std::string output_;
    std::string errors_;
    LineEnds lineEnds_;
    std::optional<ExitStatus> exitStatus_;
};

}  // namespace velmora::testing
