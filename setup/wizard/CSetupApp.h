#pragma once

#include <string>

// The installer program: with its payload the wizard (or, with VELM_UNATTENDED=1, the installation
// without a window); without a payload it is the uninstaller of the folder it lies in.
class CSetupApp {
public:
    // Runs the program; its exit code.
    int InitInstance(int argc, char** argv);

    static constexpr const char* kUnattended = "VELM_UNATTENDED";
    static constexpr const char* kFolderVariable = "VELM_SETUP_FOLDER";
    static constexpr const char* kEditionVariable = "VELM_SETUP_EDITION";
    static constexpr const char* kVdqVariable = "VELM_SETUP_VDQ";
};
