#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

extern char** environ;

namespace velmora::testing {

namespace {

// The exit code of a child that could not execute its program, as a shell reports it.
constexpr int kCannotExecute = 127;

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

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

[[noreturn]] void throwSystemError(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
}

// Appends what was read to the text collected, with each CRLF made a line feed if asked. A CR
// that ends one read is matched with the LF that begins the next.
void appendRead(std::string& text, const char* bytes, std::size_t count, LineEnds lineEnds) {
    const std::size_t from = text.empty() ? 0 : text.size() - 1;
    text.append(bytes, count);
    if (lineEnds == LineEnds::LineFeed) return;
    std::size_t kept = from;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
}

// The program's file, looked for on PATH as a shell would unless the name holds a slash. Found
// before the fork, since the search allocates, which the child may not do; a name that is not
// found is returned as it is, for execve to fail on.
std::string programFile(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || path == nullptr) return name;
    for (std::string_view folders = path;;) {
        const std::string_view folder = folders.substr(0, folders.find(':'));
        const std::string candidate = (folder.empty() ? "." : std::string(folder)) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (folder.size() == folders.size()) return name;
        folders.remove_prefix(folder.size() + 1);
    }
}

// Both ends of a pipe, closed on the way out unless taken.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        if (pipe2(ends, O_CLOEXEC) != 0) throwSystemError("pipe2");
    }
    ~Pipe() {
        for (int end : ends) {
            if (end >= 0) close(end);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int takeReadingEnd() { return std::exchange(ends[0], -1); }
};

}  // namespace

std::string describe(const ExitStatus& status) {
    if (status.exited) return "exit code " + std::to_string(status.code);
    return "signal " + std::to_string(status.signal) + " (" + strsignal(status.signal) + ")";
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                           LineEnds lineEnds)
    : lineEnds_(lineEnds) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = changedEnvironment(changes);
    // Prepared before the fork: the child may only make async-signal-safe calls until exec.
    const std::vector<char*> argvPointers = nullTerminated(arguments);
    const std::vector<char*> envpPointers = nullTerminated(environment);
    const std::string program = programFile(arguments.at(0));

    Pipe output, errors;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throwSystemError("fork");
    if (pid_ == 0) {
        // Dies with the test process, even when that is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(kCannotExecute);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(output.ends[1], STDOUT_FILENO);
        dup2(errors.ends[1], STDERR_FILENO);
        execve(program.c_str(), argvPointers.data(), envpPointers.data());
        const char message[] = "cannot execute the program\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        _exit(kCannotExecute);
    }
    outputPipe_ = output.takeReadingEnd();
    errorPipe_ = errors.takeReadingEnd();
}

ChildProcess::~ChildProcess() {
    if (!exitStatus_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (outputPipe_ >= 0) close(outputPipe_);
    if (errorPipe_ >= 0) close(errorPipe_);
}

const std::string& ChildProcess::output() {
    collectWhatHasCome();
    return output_;
}

const std::string& ChildProcess::errors() {
    collectWhatHasCome();
    return errors_;
}

void ChildProcess::stopReadingOutput() {
    if (outputPipe_ >= 0) close(outputPipe_);
    outputPipe_ = -1;
}

bool ChildProcess::pipesOpen() const {
    return outputPipe_ >= 0 || errorPipe_ >= 0;
}

std::size_t ChildProcess::collect(Clock::time_point deadline) {
    std::array<pollfd, 2> fds{{{outputPipe_, POLLIN, 0}, {errorPipe_, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), millisecondsUntil(deadline)) < 0 && errno != EINTR) {
        throwSystemError("poll");
    }
    const std::array<std::pair<int*, std::string*>, 2> streams{
        {{&outputPipe_, &output_}, {&errorPipe_, &errors_}}};
    std::size_t total = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        ssize_t count = 0;
        do {
            count = read(fds[i].fd, buffer, sizeof buffer);
        } while (count < 0 && errno == EINTR);
        if (count < 0) throwSystemError("read");
        if (count > 0) {
            appendRead(*streams[i].second, buffer, static_cast<std::size_t>(count), lineEnds_);
            total += static_cast<std::size_t>(count);
        } else {
            // End of file: the child has closed its end, normally by exiting.
            close(*streams[i].first);
            *streams[i].first = -1;
        }
    }
    return total;
}

void ChildProcess::collectWhatHasCome() {
    while (pipesOpen() && collect(Clock::now()) > 0) {
    }
}

bool ChildProcess::waitForOutput(const std::function<bool(const std::string&)>& done,
                                 Clock::time_point deadline) {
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
    collectWhatHasCome();
    return exitStatus_;
}

}  // namespace velmora::testing
