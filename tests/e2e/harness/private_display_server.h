#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace velmora::e2e {

// A display server of the test's own, Xvfb on a free display, for a test that needs a server
// nobody else uses: one it may end, or one a window manager of its own manages. Ended with the
// object, or by end().
class PrivateDisplayServer {
  public:
    // Starts it and tells its display's name; nothing when it did not start.
    std::optional<std::string> start();
    // What the server wrote to stderr, which says why it did not start.
    std::string errors() const { return server_ ? server_->errors() : ""; }
    void end() { server_.reset(); }

  private:
    std::unique_ptr<testing::ChildProcess> server_;
};

}  // namespace velmora::e2e
