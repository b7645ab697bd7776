// The sanitizer build's leak checker sees a GLib object of ours that nobody unreferences. GLib's slice
// allocator would keep such an object reachable from its own caches, so the tests of that build run with
// plain malloc (G_SLICE=always-malloc, set by .ci/run); the suppressions name libgsf's own leaks, not ours.
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

// A key that hides the object's address from the checker, as a lost last reference would.
constexpr std::uintptr_t kHidden = 0x5a5a5a5a5a5a5a5a;

// Made in a frame of its own, so that no copy of the address stays where the checker looks.
[[gnu::noinline]] std::uintptr_t MakeHiddenObject() {
    return reinterpret_cast<std::uintptr_t>(gsf_output_memory_new()) ^ kHidden;
}

} // namespace

TEST(LeakCheck, SeesAGlibObjectOfOursLeftUnreferenced) {
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the test";
    const std::uintptr_t hidden = MakeHiddenObject();
    // The checker prints its report of the object here: that report is what this test expects.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 1) << "G_SLICE=always-malloc is missing from the environment";
    g_object_unref(reinterpret_cast<GsfOutput*>(hidden ^ kHidden));
}

#else

TEST(LeakCheck, SeesAGlibObjectOfOursLeftUnreferenced) {
    GTEST_SKIP() << "the leak checker runs in the sanitizer build (-DVELM_SANITIZE=ON)";
}

#endif
