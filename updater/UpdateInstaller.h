#pragma once

#include <chrono>
#include <string>

// The updater's work: the main program staged as Temp/<name> in the program folder replaces <name> once
// the old program has ended. The staged bytes are read once and checked in memory (signature and a newer
// version stamp); only those bytes are written, whole beside the program and renamed over it (the project's
// one whole-file write), whose old file stays as "<name>.previous" and comes back when the new one cannot start.
namespace updater {

inline constexpr const char* kNotAlone = "软件不能独立运行！";
inline constexpr const char* kUpdateFailed = "软件更新失败！";

struct InstallRequest {
    std::string strFolder;        // the program folder, ending in "/"
    std::string strName = "VELM"; // the program's bare file name
    int pid = 0;                  // the old program's process, 0 when none is waited for
    std::string strPublicKey;     // hexadecimal Ed25519 key
    std::chrono::milliseconds waitForExit{5000};
    std::chrono::milliseconds startWatch{1500}; // how long a new program that dies at once counts as not started
    std::size_t maxBytes = 512u << 20;
};

enum class Result { Installed, BadName, NoStagedFile, StillRunning, Refused, Failed, RolledBack };

struct Outcome {
    Result result = Result::Failed;
    std::string strMessage; // what the user is told; "" after an installation
    int newPid = 0;         // the started program
};

Outcome Install(const InstallRequest& request);

// True for a name without folder parts that is not hidden.
bool IsBareName(const std::string& name);

} // namespace updater
