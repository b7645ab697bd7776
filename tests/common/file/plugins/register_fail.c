/* A control module whose registration fails with E_FAIL. */
int DllRegisterServer(void) {
    return (int)0x80004005u;
}
