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

// How a child ended: its exit status, or the signal that killed it.
struct ExitStatus {
    bool exited = false;
    int code = 0;    // when exited
    int signal = 0;  // otherwise
};
std::string describe(const ExitStatus& status);

// A started program whose standard output and error are collected as they come. The destructor
// kills it (by its id) if it is still running, so that no test leaves a process behind.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& changes);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

    // Collects output until `done` holds for it or the deadline passes; tells which.
    bool waitForOutput(const std::function<bool(const std::string&)>& done,
                       Clock::time_point deadline);
    // Collects output until the child ends; nullopt if it was still running at the deadline.
    std::optional<ExitStatus> waitForExit(Clock::time_point deadline);

  private:
    bool pipesOpen() const;
    // Reads what has come, waiting for it at most until the deadline; returns the bytes read.
    std::size_t collect(Clock::time_point deadline);

    pid_t pid_ = -1;
    int outputPipe_ = -1;
    int errorPipe_ = -1;
    std::string output_;
    std::string errors_;
    std::optional<ExitStatus> exitStatus_;
};

// Runs a short tool such as xdotool to its end and returns its standard output.
std::string runToEnd(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                     std::chrono::seconds timeout, ExitStatus* status = nullptr);

}  // namespace velmora::testing
