#include "viewer/standard_streams.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace velmora {

#ifndef _WIN32

void prepareStandardStreams() {
    // A launcher may start the program with a standard descriptor closed. The toolkit's display
    // connection would then take it, and the console's output would go into the display's
    // stream; /dev/null in its place keeps the two apart.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lowest free descriptor is this one, as those below it are open.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    // A console reader that has gone away makes a message fail to be written instead of ending
    // the program; the message is lost, and the viewer goes on.
    std::signal(SIGPIPE, SIG_IGN);
}

#else

// Windows needs neither: the toolkit's window takes no descriptor, so a missing stream's output
// is only lost, and a write to a pipe whose reader has gone fails instead of raising a signal.
void prepareStandardStreams() {}

#endif

}  // namespace velmora
