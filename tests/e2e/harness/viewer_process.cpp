/*
 * Runs the viewer as a child process with its stdout and stderr on pipes, and collects what it
 * writes and how it ends. Two steps carry the rest: drain() moves bytes from the pipes into the
 * buffers, and reap() records the exit status once. The waiting methods repeat these until their
 * condition or deadline is met. Reading goes on while waiting for the end, because a child facing
 * a full pipe would block and never exit.
 */
#include "viewer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

extern char** environ;

namespace velmora::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The environment of the test with DISPLAY and LP_NUM_THREADS replaced.
std::vector<std::string> viewerEnvironment(const std::optional<std::string>& display) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // rfind from position 0 tests for a prefix only, and the '=' keeps longer names such as
        // DISPLAY_X. The old entries are dropped so that no variable appears twice; without a
        // display the child gets no DISPLAY at all.
        if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("LP_NUM_THREADS=", 0) == 0) {
            continue;
        }
        environment.push_back(variable);
    }
    if (display) environment.push_back("DISPLAY=" + *display);
    environment.push_back("LP_NUM_THREADS=2");
    return environment;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged.
// execve needs the null at the end.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Setting the descriptor to -1 makes a second close harmless and marks the pipe as finished for
// the loops below.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

milliseconds remainingUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // Never negative, which poll would take as waiting without limit.
    return left.count() > 0 ? left : milliseconds(0);
}

}  // namespace

std::string describe(const ExitStatus& status) {
    if (status.exited) return "exit code " + std::to_string(status.code);
    return "signal " + std::to_string(status.signal) + " (" + strsignal(status.signal) + ")";
}

ViewerProcess::ViewerProcess(const std::optional<std::string>& display) {
    std::vector<std::string> arguments{VELMORA_EXECUTABLE};
    std::vector<std::string> environment = viewerEnvironment(display);
    // Prepared before the fork: the child may only make async-signal-safe calls until exec.
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);

    // Close-on-exec removes the child's original pipe ends at exec, while the copies made by dup2
    // stay open as its stdout and stderr.
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    // Taken before the fork. If the parent dies before the child has asked for the death signal,
    // that signal never comes; the child then sees a different parent and leaves.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        // Dies with the test process, even when that is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. The message travels through the stderr pipe, so errors()
        // shows it, and _exit skips the exit handlers copied from the test process.
        const char message[] = "e2e harness: cannot execute the viewer\n";
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now; otherwise reading would never meet the end of
    // file. The read ends are made non-blocking so that drain() can read until nothing is left.
    stdoutPipe_ = out[0];
    stderrPipe_ = err[0];
    ::fcntl(stdoutPipe_, F_SETFL, O_NONBLOCK);
    ::fcntl(stderrPipe_, F_SETFL, O_NONBLOCK);
}

ViewerProcess::~ViewerProcess() {
    // Once the status is recorded the pid may belong to another process, so it is signalled only
    // before that. The blocking reap leaves no zombie.
    if (pid_ > 0 && !exitStatus_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    closeFd(stdoutPipe_);
    closeFd(stderrPipe_);
}

void ViewerProcess::drain(milliseconds timeout) {
    if (stdoutPipe_ < 0 && stderrPipe_ < 0) return;
    // A closed pipe's -1 makes poll skip it.
    pollfd fds[2] = {{stdoutPipe_, POLLIN, 0}, {stderrPipe_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    int* pipes[2] = {&stdoutPipe_, &stderrPipe_};
    std::string* buffers[2] = {&output_, &errors_};
    for (int i = 0; i < 2; ++i) {
        // Any event leads to a read, a hang-up included, since the end of file shows only there.
        if (fds[i].revents == 0) continue;
        char chunk[4096];
        ssize_t count;
        while ((count = ::read(*pipes[i], chunk, sizeof chunk)) > 0) {
            buffers[i]->append(chunk, static_cast<std::size_t>(count));
        }
        // End of file: the child has closed its end, normally by exiting.
        if (count == 0) closeFd(*pipes[i]);
    }
}

void ViewerProcess::reap(int options) {
    if (exitStatus_) return;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, options);
    } while (result < 0 && errno == EINTR);
    // With WNOHANG a running child gives 0, and an error gives -1; in both cases the status stays
    // unset.
    if (result != pid_) return;
    ExitStatus ended;
    ended.exited = WIFEXITED(status);
    ended.code = ended.exited ? WEXITSTATUS(status) : 0;
    ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    exitStatus_ = ended;
}

bool ViewerProcess::waitForOutput(const std::string& text, milliseconds timeout, std::size_t from) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        drain(milliseconds(0));
        // The whole buffer from `from` on is searched, so a text that arrived in two reads is
        // still found.
        if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
        // After the end of stdout no more text can come, so the wait ends early.
        if (stdoutPipe_ < 0 || Clock::now() >= deadline) return false;
        drain(std::min(remainingUntil(deadline), milliseconds(20)));
    }
}

std::optional<ExitStatus> ViewerProcess::waitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Asked before the clock is looked at, so a zero timeout still notices a child that has
        // ended.
        reap(WNOHANG);
        if (exitStatus_) break;
        if (Clock::now() >= deadline) return std::nullopt;
        if (stdoutPipe_ < 0 && stderrPipe_ < 0) {
            ::usleep(5000);  // both pipes closed, so poll would return at once
        } else {
            drain(std::min(remainingUntil(deadline), milliseconds(10)));
        }
    }
    // The child has ended: whatever it wrote is in the pipes, up to their end.
    const auto drained = Clock::now() + milliseconds(1000);
    while ((stdoutPipe_ >= 0 || stderrPipe_ >= 0) && Clock::now() < drained) {
        drain(milliseconds(50));
    }
    return exitStatus_;
}

bool ViewerProcess::running() {
    reap(WNOHANG);
    return !exitStatus_;
}

const std::string& ViewerProcess::output() {
    drain(milliseconds(0));
    // Refers to the live buffer, which later calls extend.
    return output_;
}

const std::string& ViewerProcess::errors() {
    drain(milliseconds(0));
    return errors_;
}

}  // namespace velmora::e2e
