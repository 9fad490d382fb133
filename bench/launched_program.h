#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::bench {

// A program started with one of its descriptors on a pipe that this reads, the others as they
// are here (standard output to /dev/null when it is not the one read), and with this process's
// environment, each extra NAME=value in place of an inherited NAME; killed when this goes out
// of scope.
class LaunchedProgram {
  public:
    LaunchedProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnvironment, int readDescriptor);
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;
    ~LaunchedProgram();

    // Reads until the text appears; false if the output ends first.
    bool waitFor(const std::string& text);
    // The next whole line, without its line feed; nothing once the output ends.
    std::optional<std::string> nextLine();

  private:
    bool readMore();

    pid_t pid_ = -1;
    int output_ = -1;
    std::string unread_;
};

}  // namespace velmora::bench
