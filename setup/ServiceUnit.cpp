/*
 * Works out where the data service's systemd unit goes, what it says and which account it names,
 * and builds and runs the systemctl commands for it. The functions that build folder, text and
 * commands change nothing on the machine; only RunServiceCommands starts processes. The unit file
 * has to be written before the enabling commands run, since they make systemd read it. The machine
 * flag must be the same for text and commands, because it selects both the install target and the
 * systemd instance addressed.
 */
#include "setup/ServiceUnit.h"

#include "platform/sys/ChildProcess.h"

#include <pwd.h>

#include <chrono>
#include <cstdlib>

namespace setup {
namespace {

// Given to each command separately, so the two enabling commands may together take about a minute.
constexpr std::chrono::seconds kSystemctlLimit{30};

std::vector<std::string> Systemctl(bool machine, std::vector<std::string> words) {
    std::vector<std::string> argv{"systemctl"};
    if (!machine) {
        // Without this word systemctl talks to the machine's manager, which does not know the
        // units in a user's own folder.
        argv.emplace_back("--user");
    }
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

} // namespace

std::string ServiceUnitFolder(const InstallLocations& where) {
    if (where.asRoot) {
        return "/etc/systemd/system";
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted; an empty or relative value falls through to the folder
    // below HOME.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/systemd/user";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/systemd/user";
}

std::string ServiceUser(const InstallLocations& where) {
    if (!where.HasOwner()) {
        return {};
    }
    const passwd* entry = ::getpwuid(where.ownerUid);
    // getpwuid returns storage that a later call may overwrite; the name is copied into the
    // returned string here.
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::string ServiceUnitText(const std::string& programFolder, bool machine, const std::string& user) {
    std::string text = "[Unit]\n"
                       "Description=VELM data service (VELMServer)\n"
                       "After=network-online.target\n"
                       "\n"
                       "[Service]\n"
                       "Type=simple\n";
    // A user's unit already runs as that user, so the account is named only in a machine's unit.
    if (machine && !user.empty()) {
        text += "User=" + user + "\n";
    }
    // ExecStart is split into words at spaces, so the program path is quoted: "/opt/my app" stays
    // one word. WorkingDirectory takes the rest of its line and needs no quotes. The lines
    // starting with "#" become comments in the unit file itself. The last line picks the target
    // that pulls the service in: multi-user.target at the machine's start, default.target in the
    // user's session.
    text += "WorkingDirectory=" + programFolder +
            "\n"
            "ExecStart=\"" +
            programFolder +
            "/VELMServer\" --headless\n"
            "# Back after a crash; a stop by the user stays a stop.\n"
            "Restart=on-failure\n"
            "RestartSec=5\n"
            "# On SIGTERM the service interrupts its running statements, answers every client and closes its\n"
            "# database within a few seconds; it is never killed in the middle of that.\n"
            "TimeoutStopSec=30\n"
            "# Room for MaxConnections clients (the service caps itself below the limit it finds) and its own files.\n"
            "LimitNOFILE=8192\n"
            "# What it holds for its clients is bounded by MaxHeldBytes (1 GiB) and SQLite's own memory by\n"
            "# MaxReplyBytes and 64 MiB; past this the kernel ends it rather than let it take the machine's memory.\n"
            "MemoryMax=3G\n"
            "\n"
            "[Install]\n"
            "WantedBy=" +
            std::string(machine ? "multi-user.target" : "default.target") + "\n";
    return text;
}

std::vector<std::vector<std::string>> EnableServiceCommands(bool machine) {
    // The reload comes first, so that enable works with the unit file just written and not with an
    // older one systemd has in memory.
    return {Systemctl(machine, {"daemon-reload"}), Systemctl(machine, {"enable", "--now", kServiceUnitName})};
}

std::vector<std::vector<std::string>> DisableServiceCommands(bool machine) {
    // Meant to run while the unit file is still in place, as systemctl needs it to find what to
    // disable.
    return {Systemctl(machine, {"disable", "--now", kServiceUnitName})};
}

bool RunServiceCommands(const std::vector<std::vector<std::string>>& commands, std::string& error) {
    for (const std::vector<std::string>& argv : commands) {
        sys::ChildProcess child;
        sys::ChildOptions options;
        options.channel = sys::ChildChannel::Output;
        // The command is the bare name "systemctl", so it has to be looked up in PATH.
        options.searchPath = true;
        std::string output;
        std::string words;
        for (const std::string& word : argv) {
            words += (words.empty() ? "" : " ") + word;
        }
        if (!child.Start(argv, options)) {
            error = words + "：无法启动";
            return false;
        }
        // The exit code is looked at only after the run has ended as it should. A failure stops
        // the sequence, and the commands already run are not undone.
        if (!child.RunToEnd(kSystemctlLimit, &output) || sys::ExitCodeOf(child.WaitStatus()) != 0) {
            error = words + (output.empty() ? std::string() : "：" + output);
            return false;
        }
    }
    return true;
}

} // namespace setup
