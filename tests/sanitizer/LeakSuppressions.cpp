// Linked into every test program of the sanitizer build: the leak checker reads its options here when
// the program starts, so the suppressions hold however the test is run (by CTest or by hand).
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VELM_LEAK_SUPPRESSIONS ":print_suppressions=0";
}
