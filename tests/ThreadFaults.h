#pragma once

#include <sys/resource.h>

// The pages this thread has faulted in so far: each is fresh memory first touched, and on a busy machine each
// costs the thread time.
inline long PagesFaultedByThisThread() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
