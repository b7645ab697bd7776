#include "platform/scan/DeferredCancellation.h"

#include <dlfcn.h>
#include <pthread.h>

// SANE's reader threads ask for asynchronous cancellation, and sane_cancel then stops them wherever they
// are. A thread stopped inside the C library (while it allocates memory or ends) leaves the library's
// locks held, and the next allocation, thread start or exit of the program hangs for good. This
// definition takes the place of the C library's for the whole program (the link exports it, so backends
// loaded later find it first) and keeps every cancellation deferred: a reader then stops at its next write
// or wait, where stopping is safe. Nothing of ours cancels threads.
extern "C" int pthread_setcanceltype(int /*type*/, int* oldtype) {
    using Function = int (*)(int, int*);
    static const auto next = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (next == nullptr) {
        if (oldtype != nullptr) {
            *oldtype = PTHREAD_CANCEL_DEFERRED;
        }
        return 0;
    }
    return next(PTHREAD_CANCEL_DEFERRED, oldtype);
}

namespace scan {

bool CancellationStaysDeferred() {
    using Function = int (*)(int, int*);
    const auto found = reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
    return found == &pthread_setcanceltype;
}

} // namespace scan
