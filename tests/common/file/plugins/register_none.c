/* A library without the registration entry point. */
int SomethingElse(void) {
    return 0;
}
