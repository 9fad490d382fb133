#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/console.h"
#include "platform/descriptor_write.h"

// Checks, in every build, an invariant that a wrong caller or a wrong build could break:
// VELMORA_CHECK(curveCount, >=, kFewestSamples). When it fails, it says the expression, the two
// values compared and where, and aborts. The text goes out through the console, so that a reader
// that does not read cannot hold the process up; the console's own checks, for which the console
// is what failed, take VELMORA_CHECK_TO(velmora::CheckOutput::ErrorDescriptor, ...), which writes
// it straight to the error descriptor.
#define VELMORA_CHECK(left, comparison, right) \
    VELMORA_CHECK_TO(::velmora::CheckOutput::Console, left, comparison, right)

#define VELMORA_CHECK_TO(output, left, comparison, right)                                   \
    do {                                                                                    \
        const auto& velmoraCheckLeft = (left);                                              \
        const auto& velmoraCheckRight = (right);                                            \
        if (!(velmoraCheckLeft comparison velmoraCheckRight)) {                             \
            ::velmora::check_detail::fail(output, #left " " #comparison " " #right,         \
                                          velmoraCheckLeft, #comparison, velmoraCheckRight, \
                                          __FILE__, __LINE__);                              \
        }                                                                                   \
    } while (false)

namespace velmora {

enum class CheckOutput { Console, ErrorDescriptor };

namespace check_detail {

template <typename Value>
void format(char (&text)[32], Value value) {
    static_assert(std::is_arithmetic_v<Value>, "a check compares numbers");
    if constexpr (std::is_same_v<Value, bool>) {
        std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
    } else if constexpr (std::is_floating_point_v<Value>) {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    } else if constexpr (std::is_signed_v<Value>) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    }
}

template <typename Left, typename Right>
[[noreturn]] void fail(CheckOutput output, const char* expression, const Left& left,
                       const char* comparison, const Right& right, const char* file, int line) {
    char leftText[32];
    char rightText[32];
    format(leftText, left);
    format(rightText, right);
    constexpr const char* kLayout = "\nCheck failed: %s (%s %s %s) at %s:%d\n";
    if (output == CheckOutput::Console) {
        report(ConsoleStream::Errors, kLayout, expression, leftText, comparison, rightText, file,
               line);
        Console::standard().finish();
    } else {
        char text[Console::kMaxMessageLength + 1];
        const int length = std::snprintf(text, sizeof text, kLayout, expression, leftText,
                                         comparison, rightText, file, line);
        if (length > 0) writeWhole(2, text, std::min<std::size_t>(length, sizeof text - 1));
    }
    std::abort();
}

}  // namespace check_detail

}  // namespace velmora
