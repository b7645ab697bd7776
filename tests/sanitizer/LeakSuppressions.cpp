// Linked into every test program of the sanitizer build and every fuzz target: the leak checker reads its
// options here when the program starts, so the suppressions hold however it is run (by CTest, the fuzz
// campaign or by hand).
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VELM_LEAK_SUPPRESSIONS ":print_suppressions=0";
}
