/*
 * Starts an Xvfb server, keeps it in server_ so that it outlives the call, and returns the display
 * name that clients connect to, or nothing if no number arrives in time.
 */
#include "tests/e2e/harness/private_display_server.h"

#include <vector>

#include "tests/e2e/harness/running_viewer.h"

namespace velmora::e2e {

std::optional<std::string> PrivateDisplayServer::start() {
    // Xvfb writes the number of the display it took to the descriptor given.
    server_ = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        testing::EnvironmentChanges{});
    // Waits for the line feed, not just a digit, because output may arrive in pieces and "1" could
    // be the start of "12". That line would become ":12".
    const bool started = server_->waitForOutput(
        [](const std::string& output) { return output.find('\n') != output.npos; },
        testing::Clock::now() + kTimeout);
    if (!started) return std::nullopt;
    const std::string& output = server_->output();
    return ":" + output.substr(0, output.find('\n'));
}

}  // namespace velmora::e2e
