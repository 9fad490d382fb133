#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardError = 2;

bool isClosed(int descriptor) {
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// Puts `opened` at `descriptor`, where open may not have put it: it takes the lowest free one,
// which is lower when a descriptor below could not be filled.
void moveTo(int opened, int descriptor) {
    if (opened == descriptor) return;
    dup2(opened, descriptor);
    close(opened);
}

bool openNullDevice(int descriptor) {
    const int opened = open("/dev/null", descriptor == kStandardInput ? O_RDONLY : O_WRONLY);
    if (opened == -1) return false;
    moveTo(opened, descriptor);
    return true;
}

// One end of a pipe whose other end is closed: every write fails with EPIPE, every read finds
// the end of the input.
void fillWithDeadEnd(int descriptor) {
    int ends[2];
    if (pipe(ends) != 0) return;
    const bool reading = descriptor == kStandardInput;
    const int kept = reading ? ends[0] : ends[1];
    const int other = reading ? ends[1] : ends[0];
    // Also closes the other end, if the pipe took this descriptor for it.
    moveTo(kept, descriptor);
    if (other != descriptor) close(other);
}

}  // namespace

// A launcher may start the program with a standard descriptor closed. The toolkit's display
// connection would then take it, and the console's output would go into the display's stream.
void guardStandardStreams() {
    for (int descriptor = kStandardInput; descriptor <= kStandardError; ++descriptor) {
        if (isClosed(descriptor) && !openNullDevice(descriptor)) fillWithDeadEnd(descriptor);
    }
}

}  // namespace velmora
