#pragma once

#include <cstddef>

namespace velmora::testing {

// Linking thread_refusal.cpp puts its pthread_create in front of the C library's. While refusal
// is on, every new thread is refused with EAGAIN, as by a system at its limit of threads, and
// counted; otherwise the call goes on to the C library.
void refuseNewThreads(bool on);
// Threads refused since the program started.
std::size_t refusedThreadCount();

}  // namespace velmora::testing
