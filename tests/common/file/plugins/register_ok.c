/* A control module whose registration succeeds. */
int DllRegisterServer(void) {
    return 0;
}
