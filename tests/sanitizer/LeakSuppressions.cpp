// Linked into every test program of the sanitizer build and every fuzz target: the leak checker reads its
// options here when the program starts, so the suppressions hold however it is run (by CTest, the fuzz
// campaign or by hand).
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VELM_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

#ifdef VELM_FULL_ALLOCATION_STACKS
// GLib and libgsf keep no frame pointers: the fast unwinder stops at g_malloc, and only the whole stack
// shows that a leak inside libgsf is its own, so that the suppression naming it holds.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif
