/*
 * Offers the services of the system around the program as static calls that keep no state, so they
 * need no order among themselves. Many pass the request straight to a platform function; the
 * process, window and module searches, the launch modes and the version comparison do their work
 * here. Calls that touch windows, events or wheel settings first check that a Qt application
 * object exists and give a neutral answer without one.
 */
#include "common/system/CFuncSystem.h"

#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/sys/Clipboard.h"
#include "platform/sys/DesktopOpen.h"
#include "platform/sys/DesktopShortcut.h"
#include "platform/sys/PowerControl.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/Processes.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/sys/UsbStorage.h"
#include "platform/ui/core/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr int kDefaultWheelLines = 3;
constexpr std::size_t kVersionParts = 4;

// The unsigned char parameter matters: toupper is undefined for negative values, which the bytes
// of non-ASCII text have where char is signed.
std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

// The processes, or the message the system gives when it has none to show.
bool TakeProcessList(std::vector<sys::ProcessEntry>& processes) {
    processes = sys::ListProcesses();
    if (processes.empty()) {
        ui::MessageBox("No More Process", "提示", ui::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

} // namespace

CFuncSystem::~CFuncSystem() = default;

std::string CFuncSystem::GetAppFolder(bool withTrailingSlash) {
    return sys::ProgramFolder(withTrailingSlash);
}

std::string CFuncSystem::GetAppFilePath() {
    return sys::ProgramFilePath();
}

// Cuts at the last dot only: "tool.v2.bin" gives "tool.v2". A name whose only dot comes first,
// such as ".tool", gives an empty text.
std::string CFuncSystem::GetAppName() {
    const std::string name = CFuncFile::GetFileNameFromPath(sys::ProgramFilePath());
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFuncSystem::GetTempFolder(std::string_view name) {
    return sys::TempFolderPath(name);
}

std::string CFuncSystem::GetDesktopFolder() {
    return sys::DesktopFolder();
}

std::string CFuncSystem::GetProgramsFolder() {
    return sys::ApplicationsFolder();
}

std::string CFuncSystem::GetStartupFolder() {
    return sys::AutostartFolder();
}

std::string CFuncSystem::GetStartMenuFolder() {
    return sys::ApplicationsFolder();
}

bool CFuncSystem::CreateShortcut(const std::string& shortcutPath, std::string_view target, std::string_view description,
                                 std::string_view iconPath) {
    return sys::WriteDesktopShortcut(shortcutPath, target, description, iconPath);
}

// Not silent: an empty process list brings up the message box of TakeProcessList, and the answer
// is then false.
bool CFuncSystem::IsProcessRunning(std::string_view exeName) {
    std::vector<sys::ProcessEntry> processes;
    if (!TakeProcessList(processes)) {
        return false;
    }
    return std::any_of(processes.begin(), processes.end(),
                       [&](const sys::ProcessEntry& p) { return p.name == exeName; });
}

// Reads the list directly and not through TakeProcessList, so an empty list shows no message and
// simply gives -1. When several processes share the name, the first in the list is taken.
int CFuncSystem::FindProcessIdByName(std::string_view exeName) {
    const std::string wanted = Upper(exeName);
    for (const sys::ProcessEntry& p : sys::ListProcesses()) {
        if (Upper(p.name) == wanted) {
            return p.pid;
        }
    }
    return -1;
}

// The first process with the name decides the result; later ones are not tried. Since
// FindWindowOfProcess answers only for this process, a match on another one gives null.
QWindow* CFuncSystem::FindProcessWindowByName(std::string_view exeName) {
    std::vector<sys::ProcessEntry> processes;
    if (!TakeProcessList(processes)) {
        return nullptr;
    }
    for (const sys::ProcessEntry& p : processes) {
        if (p.name == exeName) {
            return FindWindowOfProcess(p.pid);
        }
    }
    return nullptr;
}

QWindow* CFuncSystem::FindWindowOfProcess(int pid) {
    // The cast also fails for a plain QCoreApplication, as in a console program, where there are
    // no windows to list.
    if (pid != static_cast<int>(getpid()) || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Hidden top-level windows are passed over, so null can also mean that this program shows
        // no window at the moment.
        if (window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

bool CFuncSystem::FindLoadedModulePath(std::string_view text, std::string& path) {
    const std::string wanted = Upper(text);
    for (const std::string& module : sys::LoadedModulePaths()) {
        // The path handed back is this upper-case copy, not the module's own spelling. An empty
        // search text matches the first module, because an empty string is found at position 0.
        std::string upper = Upper(module);
        if (upper.find(wanted) != std::string::npos) {
            path = std::move(upper);
            return true;
        }
    }
    path.clear();
    return false;
}

int CFuncSystem::PumpMessages() {
    // Event handlers run inside this call, so a click or timer can re-enter the caller's code
    // before it returns; callers must have their own state in order first.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return 0;
}

// The two run modes split the text into a program and its arguments, while the two open modes pass
// it on whole, so a document path with blanks stays in one piece. An unknown mode does nothing and
// gives false.
bool CFuncSystem::RunProgram(int mode, const std::string& command) {
    switch (mode) {
    case kRunCommand:
        return sys::Spawn(sys::SplitCommandLine(command)) > 0;
    case kOpenQuietly:
        // Quietly: the caller asked not to hear whether the desktop opened it.
        (void)sys::OpenWithDesktop(command);
        return false;
    case kOpen:
        return sys::OpenWithDesktop(command);
    case kRunAtIdlePriority:
        return sys::Spawn(sys::SplitCommandLine(command), sys::SpawnOptions{true, false}) > 0;
    default:
        return false;
    }
}

bool CFuncSystem::PowerOffSystem() {
    return sys::RequestPowerOff();
}

bool CFuncSystem::RebootSystem() {
    return sys::RequestReboot();
}

int CFuncSystem::GetWheelScrollLines() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return kDefaultWheelLines;
    }
    // A value of 0 or less would stop scrolling in a caller that multiplies by it, so the default
    // of 3 takes its place.
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    return lines > 0 ? lines : kDefaultWheelLines;
}

std::string CFuncSystem::GetAdoVersionName() {
    return {};
}

bool CFuncSystem::SetUsbStorageEnabled(bool enable) {
    return sys::WriteUsbStorageState(enable);
}

// Without a zero byte, find gives npos and substr then takes the whole text.
void CFuncSystem::CopyTextToClipboard(std::string_view text) {
    // The clipboard of the system carried text up to its first zero byte.
    // The clipboard is the desktop's: a copy it refuses shows as nothing to paste, where the clerk looks for it.
    (void)sys::SetClipboardText(text.substr(0, text.find('\0')));
}

std::string CFuncSystem::GetClipboardText() {
    return sys::ClipboardText();
}

std::string CFuncSystem::GetModuleVersionString(std::string_view path) {
    return CFuncFile::GetFileVersionString(path.empty() ? sys::ProgramFilePath() : std::string(path));
}

int CFuncSystem::CompareDottedVersions(std::string_view current, std::string_view offered) {
    if (offered.empty()) {
        return 0;
    }
    if (current.empty()) {
        return 1;
    }
    std::vector<std::string> currentParts;
    std::vector<std::string> offeredParts;
    CFuncString::SplitString(current, '.', currentParts);
    CFuncString::SplitString(offered, '.', offeredParts);
    if (currentParts.size() != kVersionParts) {
        return 0;
    }
    for (std::size_t i = 0; i < kVersionParts; ++i) {
        const int c = CFuncString::StringToInt(currentParts[i]);
        const int o = i < offeredParts.size() ? CFuncString::StringToInt(offeredParts[i]) : 0;
        if (o != c) {
            return o > c ? 1 : 0;
        }
    }
    return 0;
}
