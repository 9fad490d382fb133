/*
 * Runs another program with its standard output and standard error on two pipes, gathers what it
 * writes and tells how it ended. The constructor spawns the child; waitForOutput and waitForExit
 * then both loop over collect, which moves whatever is ready from the pipes into output_ and
 * errors_. A pipe descriptor of -1 means that stream has ended, and an empty exitStatus_ means the
 * child has not been reaped yet, which the destructor relies on. runToEnd joins these steps into
 * one call.
 */
#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace velmora::testing {

namespace {

// A name in changes drops the inherited entry whether or not it has a value, so a change without a
// value unsets the variable.
std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (changes.count(variable.substr(0, variable.find('='))) == 0) result.push_back(variable);
    }
    for (const auto& [name, value] : changes) {
        if (value) result.push_back(name + "=" + *value);
    }
    return result;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged.
std::vector<char*> nullTerminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus decode(int waitStatus) {
    if (WIFEXITED(waitStatus)) return {true, WEXITSTATUS(waitStatus), 0};
    return {false, 0, WTERMSIG(waitStatus)};
}

// Clamped at zero because poll takes a negative timeout as "wait for ever". Part milliseconds are
// cut off: 0.9 ms left gives 0.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

std::string describe(const ExitStatus& status) {
    return status.exited ? "exit status " + std::to_string(status.code)
                         : "signal " + std::to_string(status.signal);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const EnvironmentChanges& changes) {
    int outputFds[2], errorFds[2];
    // Close-on-exec keeps these descriptors out of the child; the copies dup2 makes on 1 and 2
    // lack the flag and survive.
    if (pipe2(outputFds, O_CLOEXEC) != 0 || pipe2(errorFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = changedEnvironment(changes);
    // The temporary pointer arrays live until the end of this full expression, so they outlast the
    // call.
    const int failure =
        posix_spawnp(&pid_, arguments.at(0).c_str(), &actions, nullptr,
                     nullTerminated(arguments).data(), nullTerminated(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report end of file.
    close(outputFds[1]);
    close(errorFds[1]);
    outputPipe_ = outputFds[0];
    errorPipe_ = errorFds[0];
    if (failure != 0) throw std::runtime_error("cannot start " + argv.at(0));
}

ChildProcess::~ChildProcess() {
    // Until it is reaped the pid still belongs to this child; afterwards the system may give it to
    // another process.
    if (!exitStatus_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outputPipe_ >= 0) close(outputPipe_);
    if (errorPipe_ >= 0) close(errorPipe_);
}

bool ChildProcess::pipesOpen() const {
    return outputPipe_ >= 0 || errorPipe_ >= 0;
}

std::size_t ChildProcess::collect(Clock::time_point deadline) {
    // poll skips negative descriptors and leaves their revents at 0, so a closed pipe can stay in
    // the array.
    std::array<pollfd, 2> fds{{{outputPipe_, POLLIN, 0}, {errorPipe_, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), millisecondsUntil(deadline)) < 0 && errno != EINTR) {
        throw std::runtime_error("poll failed");
    }
    const std::array<std::pair<int*, std::string*>, 2> streams{
        {{&outputPipe_, &output_}, {&errorPipe_, &errors_}}};
    std::size_t total = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // A hang-up sets revents too, though only POLLIN was asked for; the read below then
        // returns 0 and the pipe is closed.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) {
            streams[i].second->append(buffer, static_cast<std::size_t>(count));
            total += static_cast<std::size_t>(count);
        } else {
            close(*streams[i].first);
            *streams[i].first = -1;
        }
    }
    return total;
}

bool ChildProcess::waitForOutput(const std::function<bool(const std::string&)>& done,
                                 Clock::time_point deadline) {
    // The test comes before the deadline, so text already gathered counts even when time is up.
    while (!done(output_)) {
        if (Clock::now() >= deadline || !pipesOpen()) return false;
        collect(deadline);
    }
    return true;
}

std::optional<ExitStatus> ChildProcess::waitForExit(Clock::time_point deadline) {
    // Short slices, so that an exit is seen soon even while the pipes stay quiet.
    constexpr auto kSlice = std::chrono::milliseconds(20);
    while (!exitStatus_) {
        const auto sliceEnd = std::min(deadline, Clock::now() + kSlice);
        if (pipesOpen()) {
            collect(sliceEnd);
        } else {
            // With no descriptors poll is a plain sleep, for a child that closed both streams but
            // runs on.
            poll(nullptr, 0, millisecondsUntil(sliceEnd));
        }
        int waitStatus = 0;
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
            exitStatus_ = decode(waitStatus);
        } else if (Clock::now() >= deadline) {
            return std::nullopt;
        }
    }
    // Whatever the child wrote just before it ended.
    while (pipesOpen() && collect(Clock::now()) > 0) {
    }
    return exitStatus_;
}

std::string runToEnd(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                     std::chrono::seconds timeout, ExitStatus* status) {
    ChildProcess child(argv, changes);
    const std::optional<ExitStatus> ended = child.waitForExit(Clock::now() + timeout);
    if (!ended) throw std::runtime_error(argv.at(0) + " did not finish in time");
    // A nonzero exit or a signal is reported here, not thrown.
    if (status != nullptr) *status = *ended;
    return child.output();
}

}  // namespace velmora::testing
