#pragma once

#include "common/db/CAdoDatabase.h"
#include "setup/InstallLocations.h"
#include "setup/InstallUi.h"
#include "setup/UninstallList.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CSetupPayload;

namespace setup {

class SetupSettings;

// What the wizard's pages chose.
struct InstallRequest {
    int edition = 0;
    std::string editionName; // as the question names it, "定制开发版" removed
    std::string folder;      // as typed or browsed
    bool outlineWJ = false;  // associate offline archive files (.vdq) with the program
    bool velmServer = false; // also stage the program the data service offers as an update
};

// How the installation left the wizard: done (the finish page), stopped (back on page 2, something the
// user can correct) or ended (a failure was shown; the wizard closes).
enum class InstallOutcome { Finished, Stopped, Ended };

// The installation: one sequence of steps on the caller's thread, each step's progress point, question
// and message going through the window's InstallUi.
class CInstaller {
public:
    // The points of progress the steps mark, so that the strip is full after the last one.
    static constexpr int kProgressPoints = 22;

    CInstaller(CSetupPayload& payload, SetupSettings& settings, InstallLocations where, InstallUi& ui);
    ~CInstaller();

    InstallOutcome Run(const InstallRequest& request);

    // Writes a payload resource to the path below the installation folder; the message ("" on success).
    // The files the installation leaves are flushed once at its end; a file it removes again (listed
    // false) is never flushed.
    std::string WriteResourceFile(int resource, const std::vector<std::string>& parts, mode_t mode, bool listed = true);
    // Stores one template file into AT01 as the template of the id; a failure is reported by its name.
    void ImportTemplateFile(int kind, const std::string& path, int order, const std::string& id,
                            const std::string& name);
    // The built-in template id of a template's name; the text after the first "." counts when there is
    // one. "" for a name the table does not hold.
    static std::string GetTemplateIdForFile(const std::string& name);
    static std::string GetDatabaseFileName(int edition);

    // The writer of VELM.ini (tests put a failing one in).
    std::function<bool(const std::string& path, int edition, std::string& error)> m_writeSettingsFile;

    CAdoDatabase m_database;
    // What this run put on the machine.
    UninstallList m_list;

private:
    std::string Path(const std::string& name) const;
    InstallOutcome End(const std::string& message);
    InstallOutcome Stop();
    bool Unpack(InstallOutcome& outcome);
    bool WriteProgramFiles(const InstallRequest& request, InstallOutcome& outcome);
    bool PrepareDatabase(const InstallRequest& request, InstallOutcome& outcome);
    std::string PreviousFolder() const;
    // The database of the last installation's folder that this one takes over; "" when there is none to
    // move (this folder has its own, or there is no other).
    std::string OldDatabaseToMove(int edition) const;
    // Whether a program of the last installation's folder runs (said to the user).
    bool PreviousFolderRuns();
    void UpgradeDatabase(const InstallRequest& request);
    void ImportTemplates();
    // The last steps in the folder; the message of the first that failed, "" when all went well.
    [[nodiscard]] std::string FinishFolder();
    bool WriteUninstaller(std::string& why);
    bool GiveToOwner(const std::string& path) const;

    CSetupPayload& m_payload;
    SetupSettings& m_settings;
    InstallLocations m_where;
    InstallUi& m_ui;
    std::string m_folder; // without a trailing "/"
    std::vector<std::string> m_madeFolders;
};

} // namespace setup
