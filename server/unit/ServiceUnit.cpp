/*
 * Composes the systemd unit that starts VELMServer headless from a program folder, and runs the
 * systemctl commands that switch it on or off. The machine flag runs through nearly all of it and
 * must have the same value in each call of one installation: it picks the unit's folder,
 * systemctl's mode and the install target. Building the text and the command lists changes nothing
 * on the system; RunCommands is the step that starts processes. Writing a unit and recognising one
 * share ExecStartLine, so both agree on quoting.
 */
#include "server/unit/ServiceUnit.h"

#include "platform/sys/ChildProcess.h"

#include <pwd.h>

#include <chrono>
#include <cstdlib>

namespace service_unit {
namespace {

// Handed to each command's run anew, not shared by a whole list.
constexpr std::chrono::seconds kSystemctlLimit{30};

std::vector<std::string> Systemctl(bool machine, std::vector<std::string> words) {
    std::vector<std::string> argv{"systemctl"};
    // Without --user systemctl talks to the system's manager. A user's enable becomes "systemctl
    // --user enable --now velmserver.service".
    if (!machine) {
        argv.emplace_back("--user");
    }
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

// "%" starts a specifier wherever systemd reads a unit's values.
std::string WithoutSpecifiers(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return escaped;
}

// A word of a command line, quoted: inside the quotes "\" and the quote are escaped, and "$" would name a
// variable.
std::string CommandWord(const std::string& word) {
    std::string quoted = "\"";
    // The folder /opt/a$b%c comes out as "/opt/a$$b%%c/VELMServer", with the quotes around it.
    for (const char c : WithoutSpecifiers(word)) {
        if (c == '\\' || c == '"') {
            quoted += '\\';
        } else if (c == '$') {
            // systemd reads "$$" as one plain dollar sign.
            quoted += '$';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// IsUnitOf looks for this exact line, so a change of its wording makes units already on disk
// unrecognisable.
std::string ExecStartLine(const std::string& programFolder) {
    return "ExecStart=" + CommandWord(programFolder + "/VELMServer") + " --headless";
}

} // namespace

std::string UnitFolder(bool machine) {
    if (machine) {
        return "/etc/systemd/system";
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, and the folder under HOME is used instead.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/systemd/user";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/systemd/user";
}

std::string SudoUser() {
    const char* uid = std::getenv("SUDO_UID");
    if (uid == nullptr || *uid == 0) {
        return {};
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(uid, &end, 10);
    // Text after the digits rejects the whole value: for "1000x" end stops at the x and the result
    // is empty.
    if (*end != 0) {
        return {};
    }
    // The entry lies in storage that a later lookup may overwrite; the name is copied into the
    // returned string before that.
    const passwd* entry = ::getpwuid(static_cast<uid_t>(id));
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::optional<std::string> UnitText(const std::string& programFolder, bool machine, const std::string& user) {
    // A line break would end the directive early and make the rest of the folder's name a line of
    // the unit.
    if (programFolder.empty() || programFolder.front() != '/' ||
        programFolder.find_first_of("\n\r") != std::string::npos) {
        return std::nullopt;
    }
    std::string text = "[Unit]\n"
                       "Description=VELM data service (VELMServer)\n"
                       "After=network-online.target\n"
                       "\n"
                       "[Service]\n"
                       "Type=simple\n";
    if (machine && !user.empty()) {
        text += "User=" + user + "\n";
    }
    // WorkingDirectory takes the rest of its line as the path, so only "%" is doubled; the command
    // line is split into words and needs the quoting too.
    text += "WorkingDirectory=" + WithoutSpecifiers(programFolder) + "\n" + ExecStartLine(programFolder) +
            "\n"
            "# Back after a crash; a stop by the user stays a stop.\n"
            "Restart=on-failure\n"
            "RestartSec=5\n"
            "# On SIGTERM the service interrupts its running statements, answers every client, puts its log into\n"
            "# the database file and closes it within seconds; it is never killed in the middle of that.\n"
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

bool IsUnitOf(const std::string& unitText, const std::string& programFolder) {
    // The line breaks on both sides demand a whole line: one commented out with "#", or with more
    // words after --headless, does not match.
    return unitText.find("\n" + ExecStartLine(programFolder) + "\n") != std::string::npos;
}

std::vector<std::vector<std::string>> EnableCommands(bool machine) {
    // The reload comes first so that systemd has read the unit just written before it is enabled.
    return {Systemctl(machine, {"daemon-reload"}), Systemctl(machine, {"enable", "--now", kUnitName})};
}

std::vector<std::vector<std::string>> DisableCommands(bool machine) {
    return {Systemctl(machine, {"disable", "--now", kUnitName})};
}

// Ends at the first failure, leaving the later commands unrun; error is left as it was when all
// succeed.
bool RunCommands(const std::vector<std::vector<std::string>>& commands, std::string& error) {
    for (const std::vector<std::string>& argv : commands) {
        sys::ChildProcess child;
        sys::ChildOptions options;
        options.channel = sys::ChildChannel::Output;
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
        if (!child.RunToEnd(kSystemctlLimit, &output) || sys::ExitCodeOf(child.WaitStatus()) != 0) {
            // Trailing line breaks are cut so that the message ends cleanly; if nothing else was
            // printed, the colon is left out as well.
            while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
                output.pop_back();
            }
            error = words + (output.empty() ? std::string() : "：" + output);
            return false;
        }
    }
    return true;
}

} // namespace service_unit
