#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace velmora::testing {

// The console's texts as the tests expect them, written out here rather than taken from the
// program, so that a change there shows up. Each message begins with a line feed.
inline constexpr std::string_view kPatchGeneratedMessage = "\nGenerates patch";
inline constexpr std::string_view kRebuildStartMessage = "\nComputes/Recomputes patch triangles";
inline constexpr std::string_view kTriangleCountPrefix = "Number of triangles: ";
inline constexpr std::string_view kTeardownMessage = "\nDeallocating memory for patch\n";

// The two lines a rebuild prints.
inline std::string rebuildMessages(long triangles) {
    return std::string(kRebuildStartMessage) + "\n" + std::string(kTriangleCountPrefix) +
           std::to_string(triangles);
}

// Waits for the process's console to write what it holds, however slowly it is scheduled.
inline void waitForTheConsole() {
    EXPECT_EQ(::velmora::Console::standard().waitUntilNoneWaits(std::chrono::minutes(1)),
              ::velmora::Console::Delivery::EveryOneWritten);
}

// What the action wrote to standard output, byte for byte, once the console has written it.
template <typename Action>
std::string printedBy(Action&& action) {
    ::testing::internal::CaptureStdout();
    std::forward<Action>(action)();
    waitForTheConsole();
    return ::testing::internal::GetCapturedStdout();
}

// The console's lines: the program's messages, each begun by a line feed, and a probe's.
inline std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The figure of a "Number of triangles" message; nullopt for any other line.
inline std::optional<long> printedTriangleCount(std::string_view line) {
    if (line.substr(0, kTriangleCountPrefix.size()) != kTriangleCountPrefix) return std::nullopt;
    return std::stol(std::string(line.substr(kTriangleCountPrefix.size())));
}

// The figures of all of them, in order.
inline std::vector<long> printedTriangleCounts(std::string_view output) {
    std::vector<long> counts;
    for (std::string_view line : lines(output)) {
        if (auto count = printedTriangleCount(line)) counts.push_back(*count);
    }
    return counts;
}

}  // namespace velmora::testing
