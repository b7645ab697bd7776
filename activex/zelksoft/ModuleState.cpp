/*
 * Two process-wide atomic counters decide whether the module may be unloaded: object lifetimes
 * move one, explicit locks the other, and CanUnload needs both at zero.
 */
#include "activex/zelksoft/ModuleState.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>

namespace zelksoft {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

} // namespace

void ObjectCreated() {
    ++g_objects;
}

void ObjectDestroyed() {
    --g_objects;
}

void LockModule(bool lock) {
    if (lock) {
        ++g_locks;
    } else if (g_locks > 0) {
        --g_locks;
    }
}

bool CanUnload() {
    return g_objects == 0 && g_locks == 0;
}

std::string ModulePath() {
    Dl_info info{};
    // dladdr looks up the loaded file that contains this very function, so the answer is not
    // simply the host program's path.
    if (::dladdr(reinterpret_cast<const void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : path.lexically_normal().string();
}

} // namespace zelksoft
