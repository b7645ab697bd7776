#include "common/file/VersionStamp.h"
#include "platform/sys/files/PendingOutput.h"
#include "setup/wizard/CSetupApp.h"

VELM_VERSION_STAMP(4, 7, 1, 0);

int main(int argc, char** argv) {
    // The partial files of an installation that was killed while it wrote them.
    sys::RemoveStalePendingOutputs();
    CSetupApp app;
    return app.InitInstance(argc, argv);
}
