#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::bench {

// The real viewer with its standard output on a pipe, started with this process's environment
// and the given NAME=value entries besides; stopped when this goes out of scope.
class LaunchedViewer {
  public:
    explicit LaunchedViewer(const std::vector<std::string>& extraEnvironment = {});
    LaunchedViewer(const LaunchedViewer&) = delete;
    LaunchedViewer& operator=(const LaunchedViewer&) = delete;
    ~LaunchedViewer();

    // Reads until the text appears and returns everything read; nothing if the output ends
    // first.
    std::optional<std::string> readUntil(const std::string& text);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace velmora::bench
