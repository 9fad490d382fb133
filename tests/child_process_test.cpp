// The tests' own way of running programs: what a child writes is read to the end, a program is
// found on PATH, and a failure to start leaves no descriptor behind.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>

namespace velmora::testing {
namespace {

constexpr auto kTimeout = std::chrono::seconds(10);

// The descriptors open in this process, the one that lists them among them.
std::set<int> openDescriptors() {
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open.insert(std::stoi(entry.path().filename().string()));
    }
    return open;
}

TEST(ChildProcess, FindsTheProgramOnPathAndReadsBothStreamsToTheEnd) {
    // More than a pipe holds, so that the reads take turns with the child's writes.
    ChildProcess child({"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' x; echo done >&2; exit 3"},
                       {});
    const std::optional<ExitStatus> status = child.waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(child.output(), std::string(200000, 'x'));
    EXPECT_EQ(child.errors(), "done\n");
}

TEST(ChildProcess, SetsAndUnsetsTheEnvironmentAsAsked) {
    ::setenv("VELMORA_CHILD_INHERITED", "inherited", 1);
    ChildProcess child({"sh", "-c", "echo \"$VELMORA_CHILD_SET,${VELMORA_CHILD_INHERITED-unset}\""},
                       {{"VELMORA_CHILD_SET", "set"}, {"VELMORA_CHILD_INHERITED", std::nullopt}});
    ASSERT_TRUE(child.waitForExit(Clock::now() + kTimeout));
    ::unsetenv("VELMORA_CHILD_INHERITED");
    EXPECT_EQ(child.output(), "set,unset\n");
}

TEST(ChildProcess, AProgramNotOnPathEndsWithTheShellsStatus) {
    ChildProcess child({"velmora-no-such-program"}, {});
    const std::optional<ExitStatus> status = child.waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 127) << describe(*status);
    EXPECT_EQ(child.errors(), "cannot execute the program\n");
}

struct LineEndCase {
    const char* name;
    LineEnds lineEnds;
    const char* script;  // for sh -c; its printf makes \r and \n of the escapes
    const char* collected;
};

void PrintTo(const LineEndCase& c, std::ostream* out) {
    *out << c.name;
}

class LineEndsOfAChild : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndsOfAChild, AreCollectedAsAsked) {
    const LineEndCase& c = GetParam();
    ChildProcess child({"sh", "-c", c.script}, {}, c.lineEnds);
    ASSERT_TRUE(child.waitForExit(Clock::now() + kTimeout));
    EXPECT_EQ(child.output(), c.collected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndsOfAChild,
    ::testing::Values(LineEndCase{"LineFeedKeepsEveryByte", LineEnds::LineFeed,
                                  "printf 'a\\r\\nb\\n'", "a\r\nb\n"},
                      LineEndCase{"WindowsConsoleMakesEachCrlfALineFeed", LineEnds::WindowsConsole,
                                  "printf 'a\\r\\nb\\r\\n'", "a\nb\n"},
                      // The pause ends one read after the CR, so that the LF comes in the next.
                      LineEndCase{"WindowsConsoleJoinsACrlfSplitBetweenReads",
                                  LineEnds::WindowsConsole,
                                  "printf 'a\\r'; sleep 0.2; printf '\\nb'", "a\nb"},
                      LineEndCase{"WindowsConsoleKeepsALoneCrAndALoneLf", LineEnds::WindowsConsole,
                                  "printf 'a\\rb\\nc\\r'", "a\rb\nc\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// With room for one pipe but not two, the second pipe cannot be made; the first must not stay
// open.
TEST(ChildProcess, LeavesNoDescriptorOpenWhenItCannotStart) {
    if (VELMORA_SANITIZED) {
        GTEST_SKIP() << "the undefined-behaviour sanitizer needs a pipe of its own to check the "
                        "exception thrown, and the test leaves it no descriptor";
    }
    const std::set<int> before = openDescriptors();
    // New descriptors take the lowest free numbers: the limit that leaves two or three of them
    // free, counting the listing's own, which is closed again, as taken.
    rlim_t limit = 0;
    for (int free = 0; free < 2; ++limit) {
        if (before.count(static_cast<int>(limit)) == 0) ++free;
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    bool refused = false;
    try {
        ChildProcess child({"true"}, {});
    } catch (const std::system_error& error) {
        refused = error.code() == std::errc::too_many_files_open;
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(refused) << "the child started with descriptors below " << limit << " only";
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace velmora::testing
