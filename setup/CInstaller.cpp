/*
 * Carries out an installation from the wizard's choices: Run checks the request, unpacks the
 * edition's archive, writes the program files, prepares and upgrades the database, then writes
 * settings, shortcuts, uninstaller and uninstall list. The steps share m_folder, the target every
 * path is built on, and m_list and m_madeFolders, which gather what was put on disk until
 * FinishFolder saves the list. Unpacked template files are only a passage: they go from the
 * archive to a folder, from there into the database, and are then deleted. Helpers return either a
 * message, empty on success, or false with the outcome filled in, and Run passes that outcome on.
 */
#include "setup/CInstaller.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/file/CFuncFile.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/templates/TemplateStore.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/ui/core/MessageBox.h"
#include "setup/CSetupPayload.h"
#include "setup/DesktopEntries.h"
#include "setup/EditionTable.h"
#include "setup/PayloadResources.h"
#include "setup/RunningPrograms.h"
#include "setup/SettingsFileWriter.h"
#include "setup/SetupSettings.h"
#include "setup/pakra/CPakraArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace setup {
namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;
constexpr int kFormTemplate = 0;
// The Windows-only payloads (JPEG library, viewer and properties controls, the imaging libraries) have no
// counterpart here; their steps keep their points of progress. The scanner's helper program takes the
// last point of the imaging step, the scanner control's.
constexpr int kPlatformOnlyPoints = 4 + 7;

constexpr const char* kFailedTitle = "安装失败";
constexpr const char* kNoticeTitle = "提示";
constexpr const char* kConfirmTitle = "请确认";
constexpr const char* kTemplateSuffix = ".tmp";
constexpr const char* kVdqExtension = ".vdq";

// Removes the trailing "/" of a folder (but of the root itself).
std::string WithoutTrailingSlash(std::string folder) {
    // The size test keeps "/" whole and also covers an empty text, on which back() must not be
    // called. "/opt/app//" becomes "/opt/app".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The search starts again from the beginning after each cut, so a part that forms when the two
// sides close up goes too: removing ".tmp" from "a.t.tmpmp" leaves "a". The part must not be
// empty, since an empty text is found at 0 every time and the loop would not end.
std::string RemoveAll(std::string text, const std::string& part) {
    for (std::string::size_type at; (at = text.find(part)) != std::string::npos;) {
        text.erase(at, part.size());
    }
    return text;
}

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as
// existing. A path that cannot be examined counts as absent.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Moves a file, across file systems too; false when it is not in its new place.
bool MoveFile(const std::string& from, const std::string& to) {
    std::error_code error;
    // A rename within one file system replaces an existing target in a single step, with no moment
    // at which the file is in neither place.
    fs::rename(from, to, error);
    if (!error) {
        return true;
    }
    // Only a move between file systems is worth a copy; after any other error the source is still
    // where it was.
    if (error != std::errc::cross_device_link) {
        return false;
    }
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) || error) {
        // A copy that broke off must not stay, or the next run would take the partial file for a
        // complete database. The source is untouched at this point.
        fs::remove(to, error);
        return false;
    }
    // The copy is complete here, so an old file that cannot be removed does not turn the move into
    // a failure.
    fs::remove(from, error);
    return true;
}

// A sentry of the wait cursor.
class BusyScope {
public:
    // Run returns from many places; the destructor ends the busy state on each of them. A copy of
    // the object would end it twice, hence the deleted copy operations.
    explicit BusyScope(InstallUi& ui) : m_ui(ui) { m_ui.SetBusy(true); }
    ~BusyScope() { m_ui.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    InstallUi& m_ui;
};

} // namespace

// Payload, settings and window are held by reference and must outlive the installer; the locations
// are its own copy. The settings writer starts as WriteInstalledSettings and can be replaced
// before Run.
CInstaller::CInstaller(CSetupPayload& payload, SetupSettings& settings, InstallLocations where, InstallUi& ui)
    : m_writeSettingsFile(WriteInstalledSettings), m_payload(payload), m_settings(settings), m_where(std::move(where)),
      m_ui(ui) {}

CInstaller::~CInstaller() {
    m_database.Close();
}

// With the root as the installation folder the result is "/name", not "//name".
std::string CInstaller::Path(const std::string& name) const {
    return m_folder == "/" ? "/" + name : m_folder + "/" + name;
}

InstallOutcome CInstaller::End(const std::string& message) {
    m_ui.Inform(message, kFailedTitle, ui::MB_ICONERROR);
    return InstallOutcome::Ended;
}

// Shows nothing itself, so a caller that has something to explain must inform the user first.
InstallOutcome CInstaller::Stop() {
    return InstallOutcome::Stopped;
}

// PrepareDatabase, OldDatabaseToMove and UpgradeDatabase all take the name from here, so that the
// file looked for, moved and opened is the same one.
std::string CInstaller::GetDatabaseFileName(int edition) {
    return edition == kEditionNotInPackage ? "VELMData.db" : "TORVANData.db";
}

// Only the first dot cuts: "1.2.Cover" is looked up as "2.Cover". The comparison is exact, so the
// caller must already have taken off the file suffix; "1.Cover.tmp" would be searched as
// "Cover.tmp".
std::string CInstaller::GetTemplateIdForFile(const std::string& name) {
    const std::string::size_type dot = name.find('.');
    const std::string title = dot == std::string::npos ? name : name.substr(dot + 1);
    std::size_t count = 0;
    const templates::BuiltInTemplate* table = templates::BuiltInTemplateTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (title == table[i].name) {
            return table[i].id;
        }
    }
    return {};
}

// Files go into m_list only when listed is true, but folders made on the way are always noted in
// m_madeFolders, even if the write fails. The last argument turns off the flush of the single
// file; FinishFolder flushes them together.
std::string CInstaller::WriteResourceFile(int resource, const std::vector<std::string>& parts, mode_t mode,
                                          bool listed) {
    std::vector<std::string> written;
    if (!m_payload.WriteResource(resource, m_folder, parts, mode, written, m_madeFolders, false)) {
        return m_payload.Error();
    }
    if (listed) {
        for (const std::string& file : written) {
            m_list.AddFile(file);
        }
    }
    return {};
}

// A failure becomes a notice and nothing is returned, so one bad template stops neither the others
// nor the installation.
void CInstaller::ImportTemplateFile(int kind, const std::string& path, int order, const std::string& id,
                                    const std::string& name) {
    std::string error;
    // The template's old row stays when the new one cannot be stored.
    if (!forms::StoreTemplateFile(m_database, kind, path, order, id, name, error)) {
        m_ui.Inform(name + "导入失败！" + (error.empty() ? std::string() : "\n" + error), kNoticeTitle,
                    ui::MB_ICONWARNING);
    }
}

// Checks that write no payload come first, so that most things the user can correct are found
// while the folder's files are still as they were. An early return later on leaves the files
// written so far in place.
InstallOutcome CInstaller::Run(const InstallRequest& request) {
    const int edition = request.edition;
    if (!m_ui.Confirm("确认您是属于 " + request.editionName + " 的用户吗？", kConfirmTitle)) {
        return Stop();
    }
    // The choice is saved before the edition is turned away, so it is kept even when this run
    // stops here.
    m_settings.SetInt(kSelect, edition);
    if (edition == kEditionNotInPackage) {
        m_ui.Inform("本安装包不包含该版本，请与本单位的系统管理员或软件供应商联系获取安装包。", kNoticeTitle,
                    ui::MB_ICONINFORMATION);
        return Stop();
    }
    BusyScope busy(m_ui);
    // Only an unset value (0) gets the default for these editions; a choice saved earlier stays.
    if (m_settings.GetInt(kArchivePageBits, 0) == 0 && edition >= kPenaltyListEditionFirst &&
        edition <= kPenaltyListEditionLast) {
        m_settings.SetInt(kArchivePageBits, kPenaltyListBits);
    }
    m_ui.SetProgressTotal(kProgressPoints);
    // The folder is used as typed; only a full path names one place whatever the current folder is.
    if (request.folder.empty() || request.folder.front() != '/') {
        m_ui.Inform("请填写安装位置的完整路径（以“/”开头）！", kNoticeTitle, ui::MB_ICONWARNING);
        return Stop();
    }
    m_folder = WithoutTrailingSlash(request.folder);
    // Starting from the list already in the folder keeps the entries of an earlier installation
    // there; this run adds its own to them.
    m_list = UninstallList::Read(Path(kUninstallListName));
    m_madeFolders.clear();
    if (!CFuncFile::IsDirectory(m_folder)) {
        std::error_code error;
        fs::create_directories(m_folder, error);
        // The folder's presence decides, not the error code; the code only supplies the text of
        // the message.
        if (!CFuncFile::IsDirectory(m_folder)) {
            return End("无法创建安装文件夹“" + m_folder + "”：" + error.message());
        }
    }
    if (IsProgramRunningAt(Path(kMainProgramFile))) {
        m_ui.Inform("检测到“VELM”在在运行，请关闭程序后再点安装！", kNoticeTitle, ui::MB_ICONWARNING);
        return Stop();
    }
    if (IsProgramRunningAt(Path(kDataServiceFile))) {
        m_ui.Inform("检测到“VELM数据服务”在在运行，请关闭程序后再点安装！", kNoticeTitle, ui::MB_ICONWARNING);
        return Stop();
    }
    // The previous folder matters only if its database is to be moved. The order of the two tests
    // counts, because PreviousFolderRuns shows a message when it finds a running program.
    if (const std::string old = OldDatabaseToMove(request.edition); !old.empty() && PreviousFolderRuns()) {
        return Stop();
    }

    m_ui.StepProgress();
    const int archive = EditionArchiveResource(edition, [this](int id) { return m_payload.Has(id); });
    // The archive is only a carrier that Unpack deletes again, so it is kept out of the uninstall
    // list.
    if (std::string error = WriteResourceFile(archive, {kArchiveFile}, kDataMode, false); !error.empty()) {
        return End(error);
    }
    if (edition == kFixedServiceEdition) {
        m_settings.SetString(kSocketIP, kFixedServiceAddress);
    }
    // Left-over templates from an earlier run would be imported with the new ones, and would also
    // hide from the test below that this edition's archive brought none.
    CFuncFile::DeleteFolderFiles(Path(kTemplateFolder));
    InstallOutcome outcome = InstallOutcome::Finished;
    if (!Unpack(outcome)) {
        return outcome;
    }
    // An edition archive without templates of its own is followed by the common ones, through the
    // same file name and the same Unpack.
    if (CFuncFile::FolderHasNoMatch(Path(kTemplateFolder), std::string("*") + kTemplateSuffix)) {
        if (std::string error = WriteResourceFile(kResCommonTemplates, {kArchiveFile}, kDataMode, false);
            !error.empty()) {
            return End(error);
        }
        if (!Unpack(outcome)) {
            return outcome;
        }
    }
    if (!WriteProgramFiles(request, outcome)) {
        return outcome;
    }
    // These empty steps keep the count right: 1 for the archive, 4 in WriteProgramFiles, 11 here,
    // 1 for the scan helper, 2 around the settings file, 1 each in PrepareDatabase and
    // UpgradeDatabase and 1 before the settings are written make the 22 of kProgressPoints. Adding
    // or dropping a step means changing that constant.
    for (int i = 0; i < kPlatformOnlyPoints; ++i) {
        m_ui.StepProgress();
    }
    m_ui.StepProgress();
    if (std::string error = WriteResourceFile(kResScanHelper, {kScanHelperFile}, kProgramMode); !error.empty()) {
        return End(error);
    }

    m_ui.StepProgress();
    std::error_code ignored;
    // The settings file starts afresh from the payload's stub, which the settings writer further
    // down then works on; values in an old file are not carried over.
    fs::remove(Path(kSettingsFileName), ignored);
    m_ui.StepProgress();
    if (std::string error = WriteResourceFile(kResSettingsStub, {kSettingsFileName}, kDataMode); !error.empty()) {
        return End(error);
    }
    if (!PrepareDatabase(request, outcome)) {
        return outcome;
    }
    // Returns nothing on purpose of flow: its failures are shown to the user and the installation
    // goes on with the database as it is.
    UpgradeDatabase(request);

    // The templates are in the database by now, so their files are no longer needed. FinishFolder
    // drops them from the uninstall list because they no longer exist.
    CFuncFile::DeleteFolderFiles(Path(kTemplateFolder));
    m_ui.StepProgress();
    std::string settingsError;
    if (!m_writeSettingsFile(Path(kSettingsFileName), edition, settingsError)) {
        return End("写入VELM.ini失败！" + (settingsError.empty() ? std::string() : "\n" + settingsError));
    }
    m_list.AddFile(Path(kSettingsFileName));

    const std::string program = Path(kMainProgramFile);
    const std::string icon = Path(kIconFile);
    // Shortcuts and the file type are handed m_list to record what they add, so both must come
    // before FinishFolder, which writes the list to disk.
    if (!WriteShortcuts(program, icon, m_where, m_list)) {
        // The program is installed all the same: only the way to start it from the desktop is missing.
        m_ui.Inform("桌面和程序菜单的快捷方式无法建立，请从安装文件夹启动：" + program, kNoticeTitle,
                    ui::MB_ICONWARNING);
    }
    if (request.outlineWJ) {
        CFileTypeRegistrar registrar(m_where, m_list);
        registrar.RegisterFileType(kVdqExtension, program, icon);
    }
    if (std::string error = FinishFolder(); !error.empty()) {
        return End(error);
    }

    // Saved only after everything succeeded. Until then kFilePath names the previous folder, so a
    // run repeated after a failure can still find the database there.
    m_settings.SetString(kFilePath, request.folder);
    m_settings.SetInt(kOutlineWJ, request.outlineWJ ? 1 : 0);
    m_settings.SetInt(kVELMServer, request.velmServer ? 1 : 0);
    m_ui.SetProgressTotal(0);
    m_ui.StepProgress();
    return InstallOutcome::Finished;
}

// Sets the outcome only when it returns false. An archive that cannot be opened or rewound stops
// the run; one that proves damaged while being written ends it.
bool CInstaller::Unpack(InstallOutcome& outcome) {
    const std::string archivePath = Path(kArchiveFile);
    CPakraArchive archive;
    if (!archive.RaOpen(archivePath)) {
        ui::MessageBox("RaOpen Fail.", kNoticeTitle, ui::MB_OK);
        outcome = Stop();
        return false;
    }
    archive.RaSetRoot(m_folder + "/", false);
    archive.RaGetFilesCount();
    if (!archive.RaResetPointer()) {
        ui::MessageBox("RaResetPointer Fail.", kNoticeTitle, ui::MB_OK);
        outcome = Stop();
        return false;
    }
    int result = CPakraArchive::kWritten;
    // The loop body is empty because each call writes one file; the first result other than
    // kWritten leaves the loop and is judged below.
    while ((result = archive.RaWriteNextFile()) == CPakraArchive::kWritten) {
    }
    // The error text and the sink's records are taken before RaClose. They are recorded even after
    // damage, since the files before the damaged entry are already on disk.
    const std::string error = archive.LastError();
    if (const pakra::FolderSink* sink = archive.Sink()) {
        for (const std::string& file : sink->WrittenFiles()) {
            m_list.AddFile(file);
        }
        m_madeFolders.insert(m_madeFolders.end(), sink->MadeFolders().begin(), sink->MadeFolders().end());
    }
    archive.RaClose();
    std::error_code ignored;
    // The archive goes whether or not unpacking succeeded, which also frees its name for the
    // common templates.
    fs::remove(archivePath, ignored);
    if (result == CPakraArchive::kDamaged) {
        outcome = End(error);
        return false;
    }
    return true;
}

// Writes the files in table order and stops at the first failure. The icon shares the main
// program's point, so the five files take four points.
bool CInstaller::WriteProgramFiles(const InstallRequest& request, InstallOutcome& outcome) {
    const struct {
        int resource;
        std::vector<std::string> parts;
        mode_t mode;
        bool pointBefore; // the step's point of progress comes before the file
    } files[] = {
        {kResMainProgram, {kMainProgramFile}, kProgramMode, true},
        {kResProgramIcon, {kIconFile}, kDataMode, false},
        // The data service and the updater (which the program's update hand-over runs) take the two
        // points that stand together.
        {kResDataService, {kDataServiceFile}, kProgramMode, true},
        {kResUpdater, {kUpdaterFile}, kProgramMode, true},
        {kResEncryptLibrary, {kEncryptLibraryFile}, kProgramMode, true},
    };
    for (const auto& file : files) {
        if (file.pointBefore) {
            m_ui.StepProgress();
        }
        if (std::string error = WriteResourceFile(file.resource, file.parts, file.mode); !error.empty()) {
            outcome = End(error);
            return false;
        }
        // The program the data service offers as the update, with the server option.
        if (file.resource == kResMainProgram && request.velmServer) {
            // The same resource is written a second time, below kComponentFolder, and takes no
            // point of its own.
            if (std::string error =
                    WriteResourceFile(kResMainProgram, {kComponentFolder, kMainProgramFile}, kProgramMode);
                !error.empty()) {
                outcome = End(error);
                return false;
            }
        }
    }
    return true;
}

// There are three cases, tried in this order: a database already in this folder is kept, one in
// the previous folder is moved here, and otherwise an empty one comes from the payload. None of
// them enters the file in m_list, because it holds the user's data.
bool CInstaller::PrepareDatabase(const InstallRequest& request, InstallOutcome& outcome) {
    const std::string name = GetDatabaseFileName(request.edition);
    const std::string dataFolder = Path(kDataFolder);
    const std::string database = dataFolder + "/" + name;
    m_ui.StepProgress();
    if (Exists(database)) {
        return true;
    }
    std::error_code error;
    // The error is not looked at here; without the folder, the move or the write below fails and
    // reports it.
    fs::create_directories(dataFolder, error);
    if (const std::string old = OldDatabaseToMove(request.edition); !old.empty()) {
        // A program of the previous folder may have started since the check before the first write.
        if (PreviousFolderRuns()) {
            outcome = Stop();
            return false;
        }
        if (!MoveFile(old, database)) {
            outcome = End("转移老数据库失败");
            return false;
        }
        return true;
    }
    if (std::string message = WriteResourceFile(kResEmptyDatabase, {kDataFolder, name}, kDataMode, false);
        !message.empty()) {
        outcome = End(message);
        return false;
    }
    return true;
}

// kFilePath holds the folder as it was typed, so the slash has to come off before names are
// appended.
std::string CInstaller::PreviousFolder() const {
    return WithoutTrailingSlash(m_settings.GetString(kFilePath));
}

std::string CInstaller::OldDatabaseToMove(int edition) const {
    const std::string name = GetDatabaseFileName(edition);
    const std::string previous = PreviousFolder();
    // This test also covers installing into the same folder again: the old path and the new one
    // are then the same file, and nothing is moved onto itself. With "/opt/a" before and "/opt/b"
    // now, the result is the file below "/opt/a", provided "/opt/b" has none.
    if (previous.empty() || Exists(Path(kDataFolder) + "/" + name)) {
        return {};
    }
    const std::string old = previous + "/" + kDataFolder + "/" + name;
    return Exists(old) ? old : std::string();
}

bool CInstaller::PreviousFolderRuns() {
    const std::string previous = PreviousFolder();
    // The first running program found is the one reported. The comparison in the message is
    // between pointers, not texts, and works because the loop variable is a copy of one of these
    // two.
    for (const char* program : {kMainProgramFile, kDataServiceFile}) {
        if (IsProgramRunningAt(previous + "/" + program)) {
            m_ui.Inform(std::string("检测到上次安装位置“") + previous + "”的“" +
                            (program == kMainProgramFile ? "VELM" : "VELM数据服务") +
                            "”在运行，它的数据库要转移到新的安装位置，请关闭程序后再点安装！",
                        kNoticeTitle, ui::MB_ICONWARNING);
            return true;
        }
    }
    return false;
}

// Runs for a kept, a moved and a new database alike. The cipher comes off first, then the tables
// are brought up to date, and only then are templates stored in them.
void CInstaller::UpgradeDatabase(const InstallRequest& request) {
    const std::string database = Path(kDataFolder) + "/" + GetDatabaseFileName(request.edition);
    const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
    m_ui.StepProgress();
    // A file without the cipher stays as it is; one whose cipher could not be taken off is not opened as plain.
    if (const std::string refusal = Encrypt_FileDecrypt(database, password); !LeftAsItWas(refusal)) {
        m_ui.Inform("连接数据库失败！\r\n" + refusal, kFailedTitle, ui::MB_ICONERROR);
        return;
    }
    if (m_database.Connect(kDbAccessOdbc, database, "", "Admin", password)) {
        CSchemaUpgrader upgrader;
        const std::string errors = upgrader.Upgrade(m_database);
        // Errors in the upgrade are shown, yet the templates are still imported.
        if (!errors.empty()) {
            m_ui.Inform("更新表结构失败！\r\n" + errors, kNoticeTitle, ui::MB_ICONERROR);
        }
        ImportTemplates();
    } else {
        m_ui.Inform("连接数据库失败！", kFailedTitle, ui::MB_ICONERROR);
    }
    m_database.Close();
}

// Works in two passes: files are first matched to built-in ids, then the matched ones are stored.
// A file without an id is reported and left out.
void CInstaller::ImportTemplates() {
    struct Template {
        std::string file;
        int order;
        std::string id;
        std::string name;
    };
    std::vector<std::string> files;
    CFuncFile::ListFiles(Path(kTemplateFolder), files, kTemplateSuffix);
    std::vector<Template> known;
    int order = 0;
    for (const std::string& file : files) {
        // The position advances for skipped files too, so the others keep their place: of three
        // files with the second unknown, the first and third get orders 0 and 2.
        const int position = order++;
        // The suffix must be off before the id is looked up: "1.Cover.tmp" becomes "1.Cover", and
        // the table is then searched for "Cover".
        const std::string name = RemoveAll(CFuncFile::GetFileNameFromPath(file), kTemplateSuffix);
        const std::string id = GetTemplateIdForFile(name);
        if (id.empty()) {
            m_ui.Inform(name + "读取ID失败！", kNoticeTitle, ui::MB_ICONWARNING);
            continue;
        }
        known.push_back({file, position, id, name});
    }
    // All templates in one transaction; should one fail, each is stored on its own, so that only the
    // failing ones keep their old rows and are reported.
    const ado::ConnectionPtr connection = m_database.m_pConnection;
    if (connection && connection->BeginTrans()) {
        std::string error;
        // all_of stops at the first failure. Its error text is not shown, because the pass below
        // tries that template again and reports it then.
        const bool stored = std::all_of(known.begin(), known.end(), [&](const Template& t) {
            return forms::StoreTemplateFile(m_database, kFormTemplate, t.file, t.order, t.id, t.name, error);
        });
        if (stored && connection->CommitTrans()) {
            return;
        }
        if (connection->InTransaction()) {
            // The templates are stored one by one below instead; a roll-back that fails still commits nothing.
            (void)connection->RollbackTrans();
        }
    }
    // Reached without a connection, when no transaction could be started, or after one that did
    // not go through. Every matched template is tried again, including those the roll-back undid.
    for (const Template& t : known) {
        ImportTemplateFile(kFormTemplate, t.file, t.order, t.id, t.name);
    }
}

// The order matters: the uninstaller adds itself to m_list, the made folders follow, and only then
// is the list written. The flush comes last so that it covers the list as well.
std::string CInstaller::FinishFolder() {
    for (const char* folder : {kTempFolder, kTemplatesFolder, kTemplateFolder}) {
        const std::string path = Path(folder);
        if (!CFuncFile::IsDirectory(path) && ::mkdir(path.c_str(), 0755) == 0) {
            m_madeFolders.push_back(path);
        }
    }
    for (const char* folder : {kDataFolder, kTempFolder, kTemplatesFolder}) {
        // A folder that cannot be handed over brings a notice, not a failure, since the program
        // itself is installed.
        if (!GiveToOwner(Path(folder))) {
            m_ui.Inform("无法把文件夹“" + Path(folder) + "”交给运行sudo的用户，VELM可能无法保存数据。", kNoticeTitle,
                        ui::MB_ICONWARNING);
        }
    }
    if (std::string why; !WriteUninstaller(why)) {
        return pakra::WriteFailedMessage(Path(kUninstallerFile), why);
    }
    for (const std::string& folder : m_madeFolders) {
        // The data folder stays out of the list for the same reason as the database inside it.
        if (folder != Path(kDataFolder)) {
            m_list.AddFolder(folder);
        }
    }
    // Files written and then removed again (the unpacked templates) are not left in the list.
    std::erase_if(m_list.files, [](const std::string& file) { return !Exists(file); });
    // The list names itself, too. This has to follow the clean-up above, which on a first
    // installation would drop the entry because the file does not exist yet, and precede the
    // write.
    m_list.AddFile(Path(kUninstallListName));
    // Without its list the installation could not be removed again.
    errno = 0;
    // With errno cleared just before, a value other than 0 belongs to this write and not to an
    // earlier call; if none was set, the message carries no reason.
    if (!m_list.Write(Path(kUninstallListName))) {
        return pakra::WriteFailedMessage(Path(kUninstallListName), errno != 0 ? std::strerror(errno) : "");
    }
    // One flush of the file system for every file written beside and renamed into the folder.
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs covers the whole file system that holds the folder, which makes up for the flushes
    // left out file by file.
    const bool flushed = folder >= 0 && ::syncfs(folder) == 0;
    if (folder >= 0) {
        ::close(folder);
    }
    return flushed ? std::string() : pakra::WriteFailedMessage(m_folder, "无法把文件写入磁盘");
}

// Copies the first ProgramBytes() bytes of the running installer's file through a sink, like any
// other installed file. On failure the reason is left in why for FinishFolder's message.
bool CInstaller::WriteUninstaller(std::string& why) {
    // The uninstaller is this program without its payload.
    pakra::FileRegionSource program;
    if (!program.OpenRegion(m_payload.ProgramPath(), 0, m_payload.ProgramBytes(), why)) {
        return false;
    }
    pakra::FolderSink sink(m_folder);
    sink.SetFileMode(kProgramMode);
    sink.SetFlushEachFile(false);
    if (!sink.Begin({kUninstallerFile}, why)) {
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (std::uint64_t done = 0; done < program.Size();) {
        // Pieces are at most 65536 bytes and the last is what remains: 150000 bytes go as 65536,
        // 65536 and 18928.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), program.Size() - done));
        if (!program.Read(done, buffer.data(), n) || !sink.Write(buffer.data(), n, why)) {
            // Whether reading or writing failed, the unfinished file is given up instead of being
            // committed.
            sink.Abort();
            return false;
        }
        done += n;
    }
    if (!sink.Commit(why)) {
        return false;
    }
    // Listed only after the commit, when the file is in place.
    m_list.AddFile(Path(kUninstallerFile));
    return true;
}

bool CInstaller::GiveToOwner(const std::string& path) const {
    // Without root rights, or with no owner to hand things to, there is nothing to change, and
    // that counts as success.
    if (!m_where.asRoot || !m_where.HasOwner()) {
        return true;
    }
    // Without following links, the folder and everything below it.
    bool given = ::fchownat(AT_FDCWD, path.c_str(), m_where.ownerUid, m_where.ownerGid, AT_SYMLINK_NOFOLLOW) == 0;
    std::error_code error;
    // An error while walking ends the loop and makes the result false, so a tree covered only in
    // part is not reported as handed over.
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        // The call stands before "&& given" so that it is still made after an earlier failure; the
        // other way round, one failure would skip the rest.
        given =
            ::fchownat(AT_FDCWD, it->path().c_str(), m_where.ownerUid, m_where.ownerGid, AT_SYMLINK_NOFOLLOW) == 0 &&
            given;
    }
    return given && !error;
}

} // namespace setup
