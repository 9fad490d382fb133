#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace velmora::testing {

// What the action wrote to standard output, byte for byte.
template <typename Action>
std::string printedBy(Action&& action) {
    ::testing::internal::CaptureStdout();
    std::forward<Action>(action)();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace velmora::testing
