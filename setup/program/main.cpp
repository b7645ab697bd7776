#include "common/file/VersionStamp.h"
#include "setup/wizard/CSetupApp.h"

VELM_VERSION_STAMP(4, 7, 1, 0);

int main(int argc, char** argv) {
    CSetupApp app;
    return app.InitInstance(argc, argv);
}
