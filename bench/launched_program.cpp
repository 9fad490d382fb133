/*
 * Starts a child process with one descriptor on a pipe and reads that pipe by blocking. The
 * constructor builds the arguments and environment, spawns and keeps the read end; waitFor and
 * nextLine pull bytes through readMore into one shared buffer, from which only nextLine removes
 * anything. If the pipe or the spawn fails, no exception is thrown: pid_ stays -1 and the reads
 * report the end of output.
 */
#include "bench/launched_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::bench {

LaunchedProgram::LaunchedProgram(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& extraEnvironment,
                                 int readDescriptor) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The extra variables replace inherited ones of the same name.
    auto overridden = [&](const char* inherited) {
        for (const std::string& variable : extraEnvironment) {
            // The length takes in the '=', so "LANG=C" compares five characters and leaves an
            // inherited "LANGUAGE=..." alone. Each extra entry must therefore contain an '='.
            const std::size_t name = variable.find('=') + 1;
            if (variable.compare(0, name, inherited, name) == 0) return true;
        }
        return false;
    };
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!overridden(*variable)) environment.push_back(*variable);
    }
    for (const std::string& variable : extraEnvironment)
        environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], readDescriptor);
    if (readDescriptor != STDOUT_FILENO) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environment.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or read would never report the end of output after
    // the child exits.
    close(ends[1]);
    output_ = ends[0];
}

LaunchedProgram::~LaunchedProgram() {
    // The guard matters: kill with pid -1 would signal every process this one may signal. The
    // waitpid reaps the child so that no zombie stays.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

bool LaunchedProgram::readMore() {
    if (pid_ <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got <= 0) return false;
    unread_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool LaunchedProgram::waitFor(const std::string& text) {
    // The whole buffer is searched after each read, so a text split between two chunks is still
    // found. Nothing is consumed: a second wait for the same text returns at once.
    while (unread_.find(text) == std::string::npos) {
        if (!readMore()) return false;
    }
    return true;
}

std::optional<std::string> LaunchedProgram::nextLine() {
    std::size_t end;
    while ((end = unread_.find('\n')) == std::string::npos) {
        if (!readMore()) return std::nullopt;
    }
    std::string line = unread_.substr(0, end);
    // Drops the line and its line feed: from "ab\ncd", end is 2, "ab" is returned and "cd" stays
    // for the next call.
    unread_.erase(0, end + 1);
    return line;
}

}  // namespace velmora::bench
