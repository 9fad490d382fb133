/*
 * Defines a pthread_create that either refuses and counts a call or passes it on. The switch and
 * the count are atomic, as threads may be started from several threads at once.
 */
#include "tests/support/thread_refusal.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "tests/support/next_definition.h"

namespace {
std::atomic<bool> refusing{false};
std::atomic<std::size_t> refused{0};
}  // namespace

void velmora::testing::refuseNewThreads(bool on) {
    refusing.store(on);
}

std::size_t velmora::testing::refusedThreadCount() {
    return refused.load();
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    if (refusing.load()) {
        refused.fetch_add(1);
        // pthread functions return their error code rather than setting errno.
        return EAGAIN;
    }
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Looked up once, at the first call let through.
    static const auto real = velmora::testing::nextDefinition<Create>("pthread_create");
    return real(thread, attributes, start, argument);
}
