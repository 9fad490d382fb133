/*
 * Launches the viewer executable with its standard output on a pipe and collects that output until
 * a wanted text shows up. A failed pipe or spawn leaves pid_ at -1, which readUntil turns into an
 * empty result and the destructor into no kill.
 */
#include "bench/launched_viewer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::bench {

LaunchedViewer::LaunchedViewer(const std::vector<std::string>& extraEnvironment) {
    int ends[2];
    if (pipe(ends) != 0) return;
    // The entries given come first, so that they win over any of the same name.
    std::vector<char*> environment;
    for (const std::string& entry : extraEnvironment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The child has no use for the read end; this pipe is made without close-on-exec, so it has to
    // be closed by hand.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    char* argv[] = {const_cast<char*>(VELMORA_EXECUTABLE), nullptr};
    if (posix_spawn(&pid_, VELMORA_EXECUTABLE, &actions, nullptr, argv, environment.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // With the write end still open here, read would block for ever once the viewer had gone,
    // instead of returning 0.
    close(ends[1]);
    output_ = ends[0];
}

LaunchedViewer::~LaunchedViewer() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

// The buffer is local to the call: bytes that arrive in the same chunk after the text are returned
// with it, and a later call starts with what is still in the pipe.
std::optional<std::string> LaunchedViewer::readUntil(const std::string& text) {
    if (pid_ <= 0) return std::nullopt;
    std::string seen;
    char chunk[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0) return std::nullopt;
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    return seen;
}

}  // namespace velmora::bench
