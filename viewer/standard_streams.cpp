#include "viewer/standard_streams.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace velmora {

#ifdef _WIN32
// The display's connection is no descriptor there, and neither signal exists.
void guardStandardStreams() {}
#else

namespace {

// One end of a pipe whose other end is closed: every write fails with EPIPE, every read finds
// the end of the input.
void fillWithDeadEnd(int descriptor) {
    int ends[2];
    if (pipe(ends) != 0) return;
    const bool reading = descriptor == STDIN_FILENO;
    const int kept = reading ? ends[0] : ends[1];
    const int other = reading ? ends[1] : ends[0];
    if (kept != descriptor) {
        // Also closes the other end, if the pipe took this descriptor for it.
        dup2(kept, descriptor);
        close(kept);
    }
    if (other != descriptor) close(other);
}

// A launcher may start the program with a standard descriptor closed. The toolkit's display
// connection would then take it, and the console's output would go into the display's stream.
void fillClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as those below it are open.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened == -1) fillWithDeadEnd(descriptor);
    }
}

}  // namespace

void guardStandardStreams() {
    fillClosedStandardDescriptors();
    // A reader that has gone away, or a file that has reached its size limit, makes a message
    // fail to be written instead of ending the program; the console drops it and goes on.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
#endif

}  // namespace velmora
