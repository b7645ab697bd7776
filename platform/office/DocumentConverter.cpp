#include "platform/office/DocumentConverter.h"

#include "platform/office/PackageText.h"
#include "platform/sys/ChildProcess.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ProgramFolderName.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace office {

namespace {

std::mutex g_conversion;
std::string g_program;
std::string g_profile;
std::chrono::milliseconds g_limit{0};

// The text of one document for the full-text search; a conversion's file larger than this is no text.
constexpr std::size_t kMaxTextBytes = 256u << 20;

constexpr const char* kTextFilter = "txt:Text (encoded):UTF8";
// Comma, double quote, UTF-8, from line 1, standard cells, cells as shown, every sheet to its own file.
constexpr const char* kCsvFilter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1";

constexpr const char* kProfileSettings =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>2</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>1</value></prop></item>
</oor:items>
)";

std::string Program() {
    return g_program.empty() ? std::string("soffice") : g_program;
}

std::chrono::milliseconds Limit() {
    return g_limit.count() > 0 ? g_limit : std::chrono::duration_cast<std::chrono::milliseconds>(kConversionLimit);
}

// The private profile of the conversions, made with its settings the first time.
bool PrepareProfile(std::string& profile, std::string& error) {
    if (!g_profile.empty()) {
        profile = g_profile;
    } else {
        const std::string root = sys::TempFolderPath(sys::kProgramFolderName);
        if (!sys::MakePrivateFolder(root)) {
            error = "临时文件夹无法建立";
            return false;
        }
        profile = root + "office-profile";
    }
    const std::string user = profile + "/user";
    std::error_code ec;
    std::filesystem::create_directories(user, ec);
    const std::string settings = user + "/registrymodifications.xcu";
    // Without its settings the office program would run macros and update links: no conversion then.
    if (!std::filesystem::exists(settings, ec) && !sys::ReplaceFileBytes(settings, kProfileSettings)) {
        error = "临时文件夹无法建立";
        return false;
    }
    return true;
}

std::string StripBom(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    return text;
}

} // namespace

void SetConverterProgram(const std::string& program) {
    g_program = program;
}

void SetConversionLimit(std::chrono::milliseconds limit) {
    g_limit = limit;
}

void SetProfileFolder(const std::string& folder) {
    g_profile = folder;
}

namespace {

// Holds the profile's lock file while a conversion runs: the office program serves one conversion per
// profile at a time, and a second start would hand its work to the first one's process.
class ProfileLock {
public:
    explicit ProfileLock(const std::string& profile) {
        m_fd = ::open((profile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_EX);
        }
    }
    ~ProfileLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

bool ConvertDocument(const std::string& input, const std::string& outputFolder, const std::string& format,
                     std::vector<std::string>& outputs, std::string& error, ConversionDetail* detail) {
    outputs.clear();
    ConversionDetail own;
    ConversionDetail& told = detail != nullptr ? *detail : own;
    told = {};
    std::lock_guard<std::mutex> lock(g_conversion);
    std::string profile;
    if (!PrepareProfile(profile, error)) {
        told.failure = ConversionFailure::NoFolder;
        return false;
    }
    ProfileLock profileLock(profile);
    const QString absolute = QFileInfo(QString::fromStdString(input)).absoluteFilePath();
    QDir().mkpath(QString::fromStdString(outputFolder));
    const std::vector<std::string> argv{
        Program(),
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "-env:UserInstallation=" +
            QUrl::fromLocalFile(QString::fromStdString(profile)).toString(QUrl::FullyEncoded).toStdString(),
        "--convert-to",
        format,
        "--outdir",
        outputFolder,
        absolute.toStdString(),
    };
    // The office program hands the work to a worker process of its own, which would outlive a killed
    // program and take later conversions on the same profile: in a process group of their own, both end
    // together.
    sys::ChildOptions options;
    options.channel = sys::ChildChannel::Output;
    options.searchPath = true;
    sys::ChildProcess process;
    if (!process.Start(argv, options)) {
        error = "无法启动办公软件：" + Program();
        told.failure = ConversionFailure::NoProgram;
        return false;
    }
    std::string said;
    const bool ended = process.RunToEnd(Limit(), &said);
    told.output = QString::fromStdString(said).trimmed().toStdString();
    if (!ended) {
        error = "文档转换超时";
        told.failure = ConversionFailure::TimedOut;
        return false;
    }
    if (sys::ExitCodeOf(process.WaitStatus()) != 0) {
        error = kConversionUnreadable;
        told.failure = ConversionFailure::Unreadable;
        return false;
    }
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> made;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outputFolder, ec)) {
        if (entry.is_regular_file(ec)) {
            made.emplace_back(entry.last_write_time(ec), entry.path().string());
        }
    }
    std::sort(made.begin(), made.end());
    for (auto& [time, path] : made) {
        outputs.push_back(std::move(path));
    }
    if (outputs.empty()) {
        // The office program ends well also when it could not load the file; what it said goes to the log.
        error = kConversionUnreadable;
        told.failure = ConversionFailure::Unreadable;
        return false;
    }
    return true;
}

std::string JoinCsvCells(const std::string& csv) {
    std::string joined;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n' || c == '\r') {
            joined += cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    return joined + cell;
}

bool ExtractDocumentText(const std::string& input, bool spreadsheet, std::string& text, std::string& error,
                         ConversionDetail* detail) {
    text.clear();
    if (detail != nullptr) {
        *detail = {};
    }
    // A package's text is in its own XML: starting the office program for it takes seconds, up to its time
    // limit on a busy machine. A package that cannot be read is left to the office program, which reads more.
    if (ReadPackageText(input, spreadsheet, text, error) == PackageTextOutcome::Read) {
        return true;
    }
    text.clear();
    error.clear();
    // In this program's own working folder: it goes with the program, or with the next start after a kill.
    const std::string root = sys::InstanceFolder(sys::kProgramFolderName);
    if (root.empty()) {
        error = "临时文件夹无法建立";
        if (detail != nullptr) {
            detail->failure = ConversionFailure::NoFolder;
        }
        return false;
    }
    std::error_code ec;
    const std::string folder =
        root + "text-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::vector<std::string> outputs;
    const bool converted =
        ConvertDocument(input, folder, spreadsheet ? kCsvFilter : kTextFilter, outputs, error, detail);
    for (const std::string& output : outputs) {
        const std::optional<std::string> bytes = sys::ReadFileBytes(output, kMaxTextBytes);
        if (!bytes) {
            error = "文档转换失败：转换的结果无法读取";
            std::filesystem::remove_all(folder, ec);
            return false;
        }
        const std::string plain = StripBom(*bytes);
        text += spreadsheet ? JoinCsvCells(plain) : plain;
    }
    std::filesystem::remove_all(folder, ec);
    return converted;
}

} // namespace office
