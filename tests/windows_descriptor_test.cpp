// What the Windows program writes on the caller's thread: only what can be known to take the
// write at once, a disk file or the null device, and never a pipe, whose room Windows does not
// tell; and which two descriptors are one destination, whose messages keep one order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/descriptor_write.h"

namespace velmora {
namespace {

constexpr char kMessage[] = "\nNumber of triangles: 162";

// A descriptor of the test's own, closed at the end.
struct Descriptor {
    explicit Descriptor(int number) : number(number) {}
    ~Descriptor() {
        if (number != -1) _close(number);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int number;
};

std::string temporaryFile(const char* name) {
    return std::string(std::getenv("TEMP") ? std::getenv("TEMP") : ".") + "\\" + name;
}

struct Target {
    const char* name;
    int (*open)();
    WriteOutcome outcome;
};

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

int openNullDevice() {
    return _open("NUL", _O_WRONLY);
}

int openDiskFile() {
    return _open(temporaryFile("velmora-descriptor-test").c_str(),
                 _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEMPORARY, 0600);
}

// The writing end of a pipe with room to spare, which Windows still does not tell. Its reading
// end stays open until the test ends, so that the pipe has a reader.
int openPipe() {
    int ends[2] = {-1, -1};
    if (_pipe(ends, 4096, _O_BINARY) != 0) return -1;
    return ends[1];
}

class WriteAtOnce : public ::testing::TestWithParam<Target> {};

TEST_P(WriteAtOnce, TakesOnlyWhatCanBeKnownToHaveRoom) {
    const Descriptor descriptor(GetParam().open());
    ASSERT_NE(descriptor.number, -1);
    const WriteResult result = writeIfRoom(descriptor.number, kMessage, sizeof kMessage - 1);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_EQ(result.written, 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteAtOnce,
                         ::testing::Values(Target{"NullDevice", openNullDevice,
                                                  WriteOutcome::Written},
                                           Target{"DiskFile", openDiskFile, WriteOutcome::Written},
                                           Target{"Pipe", openPipe, WriteOutcome::WouldBlock}),
                         [](const auto& info) { return info.param.name; });

struct Kind {
    const char* name;
    int (*open)();
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

int openOtherDiskFile() {
    static int opened = 0;
    const std::string name = "velmora-descriptor-test-" + std::to_string(opened++);
    return _open(temporaryFile(name.c_str()).c_str(),
                 _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEMPORARY, 0600);
}

class OneDestination : public ::testing::TestWithParam<Kind> {};

// A descriptor and its duplicate (2>&1) are one destination; two of the same kind opened apart
// are not.
TEST_P(OneDestination, IsADescriptorAndItsDuplicateOnly) {
    const Descriptor first(GetParam().open());
    const Descriptor other(GetParam().open());
    ASSERT_NE(first.number, -1);
    ASSERT_NE(other.number, -1);
    const Descriptor duplicate(_dup(first.number));
    ASSERT_NE(duplicate.number, -1);
    EXPECT_TRUE(sameDestination(first.number, duplicate.number));
    EXPECT_FALSE(sameDestination(first.number, other.number));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneDestination,
                         ::testing::Values(Kind{"DiskFile", openOtherDiskFile},
                                           Kind{"Pipe", openPipe}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
