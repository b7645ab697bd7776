#pragma once

#include "common/CFuncBase.h"

#include <string>
#include <string_view>

class QWindow;

// The services of the system around a program: its own file and folders, the temporary and special
// folders, shortcuts, processes, message pumping, the clipboard, power, USB storage and version texts.
// Failures are reported only through the result.
class CFuncSystem : public CFuncBase {
public:
    CFuncSystem() = delete;
    ~CFuncSystem() override;

    // RunProgram modes.
    static constexpr int kRunCommand = 1;        // start the command line
    static constexpr int kOpenQuietly = 2;       // open with the desktop, answer FALSE
    static constexpr int kOpen = 3;              // open with the desktop, answer whether it took it
    static constexpr int kRunAtIdlePriority = 4; // start the command line at the idlest priority

    // The running program.
    static std::string GetAppFolder(bool withTrailingSlash);
    static std::string GetAppFilePath();
    // The program file's name without folder and without the part from its last "." on; a name
    // without "." (the usual program name here) is the whole name.
    static std::string GetAppName();

    // The system temporary folder followed by the name and "/" (see platform/sys/files/PrivateFolder.h);
    // the empty name gives the temporary folder followed by one more "/". Not made.
    static std::string GetTempFolder(std::string_view name);
    static std::string GetDesktopFolder();
    static std::string GetProgramsFolder();
    static std::string GetStartupFolder();
    static std::string GetStartMenuFolder();
    // A desktop entry file at the shortcut path for the target, with the icon file when given.
    static bool CreateShortcut(const std::string& shortcutPath, std::string_view target, std::string_view description,
                               std::string_view iconPath = {});

    // Processes by their program file name: exact and case-sensitive, but FindProcessIdByName, which
    // ignores case.
    static bool IsProcessRunning(std::string_view exeName);
    static int FindProcessIdByName(std::string_view exeName);
    // A window is reachable only in this program's own process: another program's windows are the
    // desktop's business (a running VELM is brought forward through its single-instance socket).
    static QWindow* FindProcessWindowByName(std::string_view exeName);
    static QWindow* FindWindowOfProcess(int pid);
    static bool FindLoadedModulePath(std::string_view text, std::string& path);
    static int PumpMessages();
    static bool RunProgram(int mode, const std::string& command);
    static bool PowerOffSystem();
    static bool RebootSystem();

    static int GetWheelScrollLines();
    // The data components here are the program's own, registered nowhere: always "".
    static std::string GetAdoVersionName();
    static bool SetUsbStorageEnabled(bool enable);
    static void CopyTextToClipboard(std::string_view text);
    static std::string GetClipboardText();

    // The four-part version stamp of a program file ("%d.%d.%d.%d"), of the running program without a
    // path; "" when the file carries none.
    static std::string GetModuleVersionString(std::string_view path = {});
    // 1 when the offered version is newer than the current one, comparing the four parts in order;
    // 0 otherwise. An empty offered text gives 0, an empty current text 1, a current text that is not
    // four parts 0; missing offered parts count as 0.
    static int CompareDottedVersions(std::string_view current, std::string_view offered);
};
