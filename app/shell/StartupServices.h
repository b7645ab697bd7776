#pragma once

#include "platform/gdi/ResourceModule.h"

#include <memory>
#include <string>
#include <vector>

class CAdoDatabase;
class CDataAccess;
class CVELMApp;

namespace sys {
class SettingsStore;
}

// What the start-up and the shutdown of the application object need from around it: the settings,
// the program folder and command line, the single instance, the resource module, the database, the
// dialogs and windows. The program uses the desktop's (DesktopStartupServices); tests put in their own,
// so that every road of the start-up runs without a window. The calls that read or write the disk (the leftovers,
// the working folder, the resource module, the data file's cipher, the connection, the schema upgrade) are made
// on a worker of the start while the window thread keeps its event loop; the dialogs and Settings() on the window
// thread.
namespace shell {

class StartupServices {
public:
    virtual ~StartupServices() = default;

    // What the program's windows expect of the desktop before the first of them opens (Qt's own texts in
    // Chinese, the folder browser); the start-up does it first.
    virtual void PrepareDesktop() {}
    // The program's folder, ending in "/".
    virtual std::string ProgramFolder() = 0;
    virtual sys::SettingsStore& Settings() = 0;
    // The command-line arguments after the program's name.
    virtual std::vector<std::string> Arguments() = 0;

    // False when another instance runs; it has then been asked to come to the front.
    virtual bool AcquireSingleInstance(CVELMApp& app) = 0;
    virtual void ReleaseSingleInstance() = 0;

    // The program's working folder in the user's temporary folder (made by the start-up), ending in "/".
    virtual std::string TempFolder() = 0;
    // Where the private copies of data files go (an offline archive's among them): empty for the user's
    // private folder of copies on disk.
    virtual std::string DataFileCopyFolder() { return {}; }
    virtual std::unique_ptr<gdi::ResourceModule> LoadResourceModule(const std::string& programFolder,
                                                                    std::string& error) = 0;
    // Removes what a killed program left behind: private copies of data files (a backup, restore or report
    // import) and partial files beside their targets (a backup being enciphered onto a stick, say).
    virtual void RemoveLeftovers() {}

    // Removes the whole-file cipher from a data file in place; the message, empty on success (kFileNotEncrypted
    // for a file without it). The calls that answer a failure are plain ones over the protected hooks below: a
    // compiler does not look through a virtual call for a dropped result.
    [[nodiscard]] std::string DecryptDataFile(const std::string& path, const std::string& password) {
        return DoDecryptDataFile(path, password);
    }
    [[nodiscard]] bool ConnectDatabase(CAdoDatabase& db, int kind, const std::string& source,
                                       const std::string& catalog, const std::string& user,
                                       const std::string& password) {
        return DoConnectDatabase(db, kind, source, catalog, user, password);
    }
    // The schema upgrade of the open local database; the collected errors, empty on success.
    [[nodiscard]] std::string UpgradeSchema(CVELMApp& app) { return DoUpgradeSchema(app); }

    // The modal dialogs of the start-up; each answers the button that ended it.
    virtual int RunLogin(CVELMApp& app) = 0;
    virtual int RunDbSettings(CVELMApp& app) = 0;
    virtual int RunServerConfig(CVELMApp& app) = 0;
    virtual int RunOfflinePassword(CVELMApp& app) = 0;
    virtual void RunArchiveWindow(CVELMApp& app) = 0;

    // Network mode: creates the hidden socket client and answers its data channel, null when none could
    // be made; DestroySocketClient disconnects and deletes it (at exit).
    virtual CDataAccess* CreateSocketClient(CVELMApp& app) = 0;
    virtual void DestroySocketClient(CVELMApp& app) = 0;

    // The main window for the logged-in user, opening the document file when one is given; false ends
    // the program.
    virtual bool CreateMainWindow(CVELMApp& app, const std::string& documentFile) = 0;
    // Brings the running program's window (the main window, or the archive window in offline mode) to the
    // front, maximised.
    virtual void RaiseRunningWindow(CVELMApp& app) = 0;

protected:
    virtual std::string DoDecryptDataFile(const std::string& path, const std::string& password) = 0;
    virtual bool DoConnectDatabase(CAdoDatabase& db, int kind, const std::string& source, const std::string& catalog,
                                   const std::string& user, const std::string& password) = 0;
    virtual std::string DoUpgradeSchema(CVELMApp& app) = 0;
};

} // namespace shell
