/*
 * Runs the installer on payloads built by the fixture and checks what it leaves behind: files,
 * rights, template rows, settings, desktop entries and messages. Most tests adjust the entries or
 * the request, call Install and then compare the outcome and the temporary folders. Reinstallation
 * tests call Install again in the same folder tree, so the second run meets the settings and
 * database of the first. Others start real processes from an installed folder to check that the
 * installer refuses to go on. The tests of file ownership need root and are skipped without it.
 */
#include "InstallerFixture.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "setup/UninstallList.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#include <tuple>

using namespace setuptest;
using setup::InstallOutcome;

namespace {

// Gives the expected form of a TemplateRows line: order 1 and 11 bytes yield "id|name|1|11".
std::string Row(const char* id, const char* name, int order, std::size_t bytes) {
    return std::string(id) + "|" + name + "|" + std::to_string(order) + "|" + std::to_string(bytes);
}

// Looks at the owner's execute bit alone. A missing file counts as not executable, and a symbolic
// link is judged by its target.
bool IsExecutable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// Returns the status from std::system, which is not a plain exit code, so compare it with 0 and
// nothing else.
int RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST_F(InstallerTest, FirstInstallationWritesTheProgramFolder) {
    setup::InstallRequest request;
    request.editionName = "标准版";
    EXPECT_EQ(Install(request), InstallOutcome::Finished);
    ASSERT_FALSE(seam.Shown().empty());
    EXPECT_EQ(seam.Shown().front().text, "确认您是属于 标准版 的用户吗？");
    EXPECT_EQ(seam.Shown().front().title, "请确认");
    // With No as the default button, pressing Enter at once does not confirm the edition.
    EXPECT_EQ(seam.Shown().front().DefaultButton(), ui::IDNO);
    // Exactly one message means that no warning or error followed the question. On failure the
    // last text is printed to show which one did.
    EXPECT_EQ(seam.Shown().size(), 1u) << seam.Last().text;

    const std::string folder = Folder();
    // Contents are compared byte for byte with the payload's entries. Uninstall must equal the
    // program's own bytes, without the archive that was packed with them.
    for (const auto& [file, content] :
         std::vector<std::pair<std::string, std::string>>{{"VELM", entries[setup::kResMainProgram]},
                                                          {"libBrelCrypt.so", entries[setup::kResEncryptLibrary]},
                                                          {"VELMServer", entries[setup::kResDataService]},
                                                          {"Nivark", entries[setup::kResUpdater]},
                                                          {"velm-scan", entries[setup::kResScanHelper]},
                                                          {"VELM.png", "png"},
                                                          {"Drapnel.so", "artwork"},
                                                          {"Uninstall", kProgramBytes}}) {
        EXPECT_EQ(ReadAll(folder + "/" + file), content) << file;
    }
    for (const char* program : {"VELM", "VELMServer", "Nivark", "velm-scan", "Uninstall"}) {
        EXPECT_TRUE(IsExecutable(folder + "/" + program)) << program;
    }
    // Carried, not written; the archive is removed after unpacking; the templates were imported.
    EXPECT_FALSE(fs::exists(folder + "/ZELKSoft.so"));
    EXPECT_FALSE(fs::exists(folder + "/Drapnel.pakra"));
    EXPECT_TRUE(fs::is_empty(folder + "/Tmp"));
    for (const char* made : {"Temp", "Templates"}) {
        EXPECT_TRUE(fs::is_directory(folder + "/" + made)) << made;
    }
    // The installer writes VELM.ini with the same bytes as the staged program folder's.
    EXPECT_EQ(ReadAll(folder + "/VELM.ini"), ReadAll(std::string(VELM_PROGRAM_DIR) + "/VELM.ini"));
    // Rows are sorted by TID, not by XH, so the main volume with XH 1 stands before the petitions
    // with XH 0.
    EXPECT_EQ(TemplateRows(folder), (std::vector<std::string>{Row(templates::kMainVolumeId, kMainVolume, 1, 11),
                                                              Row(templates::kPetitionsId, kPetitions, 0, 9)}));

    // 22 points fill the strip; then the total is cleared and one more step erases it.
    EXPECT_EQ(ui.totals, (std::vector<int>{setup::CInstaller::kProgressPoints, 0}));
    EXPECT_EQ(ui.steps, setup::CInstaller::kProgressPoints);
    EXPECT_EQ(ui.stepsAfterTotal, 1);
    // The busy state is raised once and lowered once, so the window is usable again at the end.
    EXPECT_EQ(ui.busyChanges, (std::vector<bool>{true, false}));

    setup::SetupSettings settings(SettingsPath());
    // The fallback -1 differs from the expected 0, so a key that was never written cannot pass as
    // a stored 0.
    EXPECT_EQ(settings.GetInt(setup::kSelect, -1), 0);
    EXPECT_EQ(settings.GetString(setup::kFilePath), folder);
    EXPECT_EQ(settings.GetInt(setup::kOutlineWJ, -1), 0);
    EXPECT_EQ(settings.GetInt(setup::kVELMServer, -1), 0);

    for (const std::string& entry : {where.desktopFolder, where.applicationsFolder}) {
        const std::string shortcut = entry + "/VELM.desktop";
        const std::string text = ReadAll(shortcut);
        // The program's path is quoted in Exec but stands bare in Icon.
        EXPECT_NE(text.find("Exec=\"" + folder + "/VELM\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Icon=" + folder + "/VELM.png\n"), std::string::npos) << text;
    }
    const setup::UninstallList list = setup::UninstallList::Read(folder + "/uninstall.list");
    EXPECT_NE(std::find(list.files.begin(), list.files.end(), folder + "/VELM"), list.files.end());
    EXPECT_NE(std::find(list.files.begin(), list.files.end(), folder + "/velm-scan"), list.files.end());
    // The database is left out of the list, so removing the listed files does not take the user's
    // data with them.
    EXPECT_EQ(std::find(list.files.begin(), list.files.end(), folder + "/data/TORVANData.db"), list.files.end());
}

TEST_F(InstallerTest, DesktopEntriesPassTheValidator) {
    // "command -v" fails when the tool is absent, and the test is then skipped rather than failed.
    if (RunQuietly("command -v desktop-file-validate") != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    setup::InstallRequest request;
    // Without this flag the third entry checked below, velm-vdq.desktop, is not asked for.
    request.outlineWJ = true;
    Install(request);
    for (const std::string& entry : {where.desktopFolder + "/VELM.desktop", where.applicationsFolder + "/VELM.desktop",
                                     where.applicationsFolder + "/velm-vdq.desktop"}) {
        // The validator's output goes to a file because it must be empty as well: a mere warning
        // fails the test even if the status is 0.
        const std::string output = *m_temp / "validate.txt";
        EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "' >'" + output + "' 2>&1").c_str()), 0);
        EXPECT_EQ(ReadAll(output), "") << entry;
    }
}

TEST_F(InstallerTest, OfflineArchivesOpenWithTheProgramUnlessAnotherProgramHasThem) {
    setup::InstallRequest request;
    request.outlineWJ = true;
    // An association of another program is already in the list. It has to survive, with the new
    // group added after it.
    WriteAll(*m_temp / "config/mimeapps.list", "[Added Associations]\ntext/plain=gedit.desktop;\n");
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    const std::string handler = ReadAll(where.applicationsFolder + "/velm-vdq.desktop");
    // %f stands for the file being opened, so a double-clicked archive reaches the program as an
    // argument.
    EXPECT_NE(handler.find("Exec=\"" + Folder() + "/VELM\" %f\n"), std::string::npos) << handler;
    EXPECT_NE(handler.find("NoDisplay=true\n"), std::string::npos);
    EXPECT_NE(handler.find("MimeType=application/x-vdq;\n"), std::string::npos);
    // The old group comes back unchanged, followed by an empty line and the new group that makes
    // the handler the default.
    EXPECT_EQ(ReadAll(*m_temp / "config/mimeapps.list"), "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                                         "[Default Applications]\n"
                                                         "application/x-vdq=velm-vdq.desktop;\n");
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Qt reads type definitions from the XDG data folders, and the fixture has pointed
    // XDG_DATA_HOME at its own. MatchExtension judges by the name alone, so x.vdq need not exist.
    EXPECT_EQ(QMimeDatabase().mimeTypeForFile(QStringLiteral("x.vdq"), QMimeDatabase::MatchExtension).name(),
              QStringLiteral("application/x-vdq"));
    EXPECT_EQ(QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-vdq")).comment(),
              QStringLiteral("VDQ Document"));

    // Installed again while another program opens the type: its default stays.
    WriteAll(*m_temp / "config/mimeapps.list", "[Default Applications]\napplication/x-vdq=other.desktop;\n");
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    EXPECT_EQ(ReadAll(*m_temp / "config/mimeapps.list"), "[Default Applications]\napplication/x-vdq=other.desktop;\n");
    // The handler is still offered as a choice although it is not the default.
    EXPECT_TRUE(fs::exists(where.applicationsFolder + "/velm-vdq.desktop"));
}

TEST_F(InstallerTest, AnEditionArchiveWithTemplatesBringsThoseInsteadOfTheCommonSet) {
    // One template in the edition's archive is enough to put the whole common set aside: the
    // petitions are missing from the result, and the main volume has the 14 bytes of "edition
    // volume".
    entries[setup::kResStandardEdition] =
        MakeArchive({{"Drapnel.so", "artwork"}, {std::string("Tmp\\") + kMainVolume + ".tmp", "edition volume"}});
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    EXPECT_EQ(TemplateRows(Folder()), (std::vector<std::string>{Row(templates::kMainVolumeId, kMainVolume, 0, 14)}));
}

TEST_F(InstallerTest, TemplatesThatCannotBeImportedAreReportedAndTheOthersStored) {
    // Three cases in one archive: a title with no known id, a known title with empty content, and
    // a known title behind a number. The first two are reported and the third is stored.
    entries[setup::kResCommonTemplates] =
        MakeArchive({{"Tmp\\不认识的表.tmp", "x"},
                     {std::string("Tmp\\") + kPetitions + ".tmp", ""},
                     {std::string("Tmp\\01.") + kMainVolume + ".tmp", "numbered main volume"}});
    // Templates that fail to import do not fail the installation.
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    std::vector<std::string> texts;
    for (const ui::ShownMessage& shown : seam.Shown()) {
        // Keeps the first line of each message, since details may follow it. Without a line break
        // find gives npos and substr takes the whole text.
        texts.push_back(shown.text.substr(0, shown.text.find('\n')));
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "不认识的表读取ID失败！"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(kPetitions) + "导入失败！"), texts.end());
    // The name "01.<title>" is found by the text after its first ".".
    EXPECT_EQ(TemplateRows(Folder()),
              (std::vector<std::string>{Row(templates::kMainVolumeId, "01.领导干部廉政档案正卷", 0, 20)}));
}

TEST_F(InstallerTest, ReinstallingKeepsTheDatabaseAndReplacesOnlyTheImportedTemplates) {
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    // This row stands for a template of the user's own. It sets no SJ, hence the empty last field
    // in the expected "MARKED|本单位的模板|9|".
    Execute(Folder(), "insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (9,'MARKED','本单位的模板',0,0,'')");
    // The changed title shows whether the second import really rewrites the row: the old name must
    // be gone afterwards.
    Execute(Folder(), std::string("update at01 set tmc='旧名称' where tid='") + templates::kPetitionsId + "'");
    // The second package brings the petitions alone. Their row gets the 13 bytes of "new
    // petitions", while the main volume keeps its 11 bytes and XH 1 from the first run.
    entries[setup::kResCommonTemplates] = MakeArchive({{std::string("Tmp\\") + kPetitions + ".tmp", "new petitions"}});
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    EXPECT_EQ(TemplateRows(Folder()),
              (std::vector<std::string>{"MARKED|本单位的模板|9|", Row(templates::kMainVolumeId, kMainVolume, 1, 11),
                                        Row(templates::kPetitionsId, kPetitions, 0, 13)}));
}

TEST_F(InstallerTest, ANewFolderMovesTheOldDatabase) {
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    // The marked row tells the moved database from a freshly made one.
    Execute(Folder(), "insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (9,'MARKED','本单位的模板',0,0,'')");
    setup::InstallRequest request;
    request.folder = Folder("Elsewhere") + "/";
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    // The database has to leave the old folder, not merely be copied. Two copies could drift
    // apart.
    EXPECT_FALSE(fs::exists(Folder() + "/data/TORVANData.db"));
    EXPECT_EQ(TemplateRows(Folder("Elsewhere")).front(), "MARKED|本单位的模板|9|");
    // The folder is kept as typed, trailing "/" and all.
    EXPECT_EQ(setup::SetupSettings(SettingsPath()).GetString(setup::kFilePath), Folder("Elsewhere") + "/");
}

namespace {

// One way to be sent back to the folder page: the edition requested, the answer given to the
// question and the start of the last message.
struct StopCase {
    const char* name;
    int edition;
    int answer;
    const char* message; // the last message shown, "" for none but the question
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StopCase. Failures then show the case's name instead of raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

// Combines the installer fixture with a parameter. InstallerTest already derives from
// testing::Test, so WithParamInterface is added rather than TestWithParam.
class InstallerStops : public InstallerTest, public testing::WithParamInterface<StopCase> {};

TEST_P(InstallerStops, StaysOnTheFolderPageAndWritesNothing) {
    // Queued before Install adds its own Yes, so this answer is the one the question gets.
    seam.QueueAnswer(GetParam().answer);
    setup::InstallRequest request;
    request.edition = GetParam().edition;
    EXPECT_EQ(Install(request), InstallOutcome::Stopped);
    // rfind with position 0 tests for a prefix: it returns 0 if the text starts with the message
    // and npos otherwise. An "" message would match any text.
    EXPECT_EQ(seam.Last().text.rfind(GetParam().message, 0), 0u) << seam.Last().text;
    EXPECT_FALSE(fs::exists(Folder()));
    // A stop may come before the busy state is touched, which leaves the list empty. If it was
    // raised, it must have been lowered again.
    EXPECT_TRUE(ui.busyChanges.empty() || ui.busyChanges.back() == false);
}

// In the first case the last message is the question itself. In the second the user says Yes, and
// the missing edition is what stops the run. The names become part of the test names, so they must
// be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, InstallerStops,
                         testing::Values(StopCase{"UserSaysNo", 0, ui::IDNO, "确认您是属于"},
                                         StopCase{"EditionNotInThePackage", 2, ui::IDYES, "本安装包不包含该版本"}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_F(InstallerTest, ARunningProgramOfTheFolderStopsTheInstallation) {
    fs::create_directories(Folder());
    // sleep serves as a program that keeps running. It is copied, not linked, so that the
    // process's executable lies in the installation folder under the name VELM.
    fs::copy_file("/bin/sleep", Folder() + "/VELM");
    const pid_t child = fork();
    if (child == 0) {
        execl((Folder() + "/VELM").c_str(), "VELM", "30", static_cast<char*>(nullptr));
        // _exit ends a child whose exec failed without running the exit handlers and buffer
        // flushes inherited from the test process.
        _exit(127);
    }
    // Wait until the child runs the copied program.
    for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(child) + "/exe").filename() != "VELM"; ++i) {
        // Until exec succeeds, /proc shows the test's own program, and an installation started now
        // would find nothing running. The wait is limited to 200 times 10 ms, about 2 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Install(), InstallOutcome::Stopped);
    // The child is ended and reaped before the remaining checks, so a failure among them cannot
    // leave it running.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(seam.Last().text, "检测到“VELM”在在运行，请关闭程序后再点安装！");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONWARNING);
    // The check comes before any file is written, so the folder does not hold a mix of old and new
    // files.
    EXPECT_FALSE(fs::exists(Folder() + "/libBrelCrypt.so"));
}

TEST_F(InstallerTest, FailuresEndTheInstallationWithTheirMessage) {
    // Each case damages the payload or the target folder, or replaces a hook of the installer, and
    // names the start of the message expected. The damage runs before Install, prepare inside it.
    const struct {
        const char* name;
        std::function<void()> damage;
        std::function<void(setup::CInstaller&)> prepare;
        std::string message;
    } cases[] = {
        {"missing entry", [this] { entries.erase(setup::kResEncryptLibrary); }, {}, "安装包中缺少资源143，安装失败！"},
        {"missing updater", [this] { entries.erase(setup::kResUpdater); }, {}, "安装包中缺少资源174，安装失败！"},
        {"missing scan helper",
         [this] { entries.erase(setup::kResScanHelper); },
         {},
         "安装包中缺少资源153，安装失败！"},
        {"damaged edition archive",
         [this] {
             // Takes a reference so that the stored archive itself changes. One bit is flipped in
             // the sixth byte from the end: the entry is still present, but unpacking it has to
             // notice the damage and name the file.
             std::string& archive = entries[setup::kResStandardEdition];
             archive[archive.size() - 6] ^= 0x20;
         },
         {},
         "安装包已损坏，安装失败！\nDrapnel.so："},
        {"settings file under a regular file", [] {},
         [this](setup::CInstaller& installer) {
             // A path below a regular file cannot be created even by root, so this case also works
             // where missing rights would not stop the write.
             WriteAll(*m_temp / "plain", "a file, not a folder");
             // Ignores the path the installer passes and calls the real writer with one that must
             // fail, so a genuine error text comes back.
             installer.m_writeSettingsFile = [this](const std::string&, int edition, std::string& error) {
                 return setup::WriteInstalledSettings(*m_temp / "plain/VELM.ini", edition, error);
             };
         },
         "写入VELM.ini失败！"},
        // A folder in the place of the uninstaller or of its list: the installation could not be removed.
        {"uninstaller under a folder",
         [this] { WriteAll(Folder() + "/Uninstall/kept", "x"); },
         {},
         "\"" + Folder() + "/Uninstall\"安装失败！"},
        {"uninstall list under a folder",
         [this] { WriteAll(Folder() + "/uninstall.list/kept", "x"); },
         {},
         "\"" + Folder() + "/uninstall.list\"安装失败！"},
    };
    for (const auto& c : cases) {
        // Restores the entries and the folder, so the damage of one case does not reach the next.
        SetUp();
        c.damage();
        // Drops earlier messages, so the last one checked below belongs to this case.
        seam.Clear();
        // Ended marks a failure during the work. Stopped, as in the tests above, means the user
        // stays on the page and can try again.
        EXPECT_EQ(Install({}, c.prepare), InstallOutcome::Ended) << c.name;
        EXPECT_EQ(seam.Last().title, "安装失败") << c.name;
        EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR) << c.name;
        // A prefix is enough, because the cause of the error may follow the fixed part.
        EXPECT_EQ(seam.Last().text.rfind(c.message, 0), 0u) << c.name << ": " << seam.Last().text;
        TearDown();
    }
}

TEST_F(InstallerTest, EditionsSetTheirSettings) {
    // This object stays open across the installations, so the reads below also show that it sees
    // values written through the installer's own settings object.
    setup::SetupSettings settings(SettingsPath());
    setup::InstallRequest request;
    request.edition = 5;
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    EXPECT_EQ(settings.GetInt(setup::kArchivePageBits, -1), 6);
    // Sets a value other than the 6 of edition 5. It must still be 1 after edition 6, which shows
    // that this edition leaves the key alone.
    settings.SetInt(setup::kArchivePageBits, 1);
    request.edition = 6;
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    EXPECT_EQ(settings.GetInt(setup::kArchivePageBits, -1), 1);
    request.edition = 10;
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    EXPECT_EQ(settings.GetString(setup::kSocketIP), "10.10.8.2");
    EXPECT_EQ(settings.GetInt(setup::kSelect, -1), 10);
    request.folder = "relative/VELM";
    // A relative folder is refused even though the edition is the one that has just been
    // installed.
    EXPECT_EQ(Install(request), InstallOutcome::Stopped);
}

TEST_F(InstallerTest, AsRootTheFoldersTheProgramWritesBelongToTheUserWhoRanSudo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    where.asRoot = true;
    where.ownerUid = 4321;
    where.ownerGid = 4322;
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    const auto owner = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        // lstat reports the entry itself, so a link's target cannot stand in for it.
        return std::make_pair(info.st_uid, info.st_gid);
    };
    const std::pair<uid_t, gid_t> user{4321, 4322};
    // These are handed to the user, because the program writes to them when it runs without root's
    // rights.
    for (const char* path : {"data", "data/TORVANData.db", "Temp", "Templates"}) {
        EXPECT_EQ(owner(Folder() + "/" + path), user) << path;
    }
    // The program, its VELM.ini and the folder itself stay root's, so an ordinary user cannot
    // replace them.
    for (const char* path : {"VELM", "VELM.ini", "."}) {
        EXPECT_EQ(owner(Folder() + "/" + path).first, 0u) << path;
    }
}

TEST_F(InstallerTest, TheTemplateFilesGoIntoTheDatabaseAndTheFolderKeepsNone) {
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    // Tmp holds templates just until they are imported. Templates is created for later use and
    // starts empty.
    EXPECT_TRUE(fs::is_empty(Folder() + "/Tmp"));
    EXPECT_TRUE(fs::is_directory(Folder() + "/Templates"));
    EXPECT_TRUE(fs::is_empty(Folder() + "/Templates"));
}

namespace {

// A copy of sleep started from the folder under the name, as a program of an installation runs.
class RunningCopy {
public:
    // Returns once /proc shows the child running the copied program, or after about 5 seconds (500
    // times 10 ms). The copy overwrites because the folder may already hold an installed program
    // of that name.
    RunningCopy(const std::string& folder, const std::string& name) {
        fs::create_directories(folder);
        const std::string path = folder + "/" + name;
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
        m_child = fork();
        if (m_child == 0) {
            execl(path.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && fs::read_symlink("/proc/" + std::to_string(m_child) + "/exe").filename() != name;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~RunningCopy() {
        // SIGKILL needs no cooperation from the child, and waitpid reaps it. Without the wait, a
        // process still ending could be met by the next step of the test.
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }

private:
    pid_t m_child = -1;
};

} // namespace

TEST_F(InstallerTest, AProgramOfThePreviousFolderThatRunsKeepsItsDatabaseWhereItIs) {
    ASSERT_EQ(Install(), InstallOutcome::Finished);
    setup::InstallRequest request;
    request.folder = Folder("Elsewhere");
    // Either program can have the database open, so each alone must be enough to stop the move.
    for (const char* program : {"VELM", "VELMServer"}) {
        {
            // Lives until the end of the inner block, so the first program is gone before the
            // second is started.
            const RunningCopy running(Folder(), program);
            seam.Clear();
            EXPECT_EQ(Install(request), InstallOutcome::Stopped) << program;
            // The message names the old folder and the program in it. VELM appears under its own
            // name, VELMServer as "VELM数据服务".
            EXPECT_EQ(seam.Last().text, std::string("检测到上次安装位置“") + Folder() + "”的“" +
                                            (program == std::string("VELM") ? "VELM" : "VELM数据服务") +
                                            "”在运行，它的数据库要转移到新的安装位置，请关闭程序后再点安装！");
            EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONWARNING);
            EXPECT_TRUE(fs::exists(Folder() + "/data/TORVANData.db")) << program;
            // Nothing may be written to the new folder either, or the old database would be left
            // behind by a half-finished move.
            EXPECT_FALSE(fs::exists(Folder("Elsewhere") + "/VELM")) << program;
        }
    }
    // The same request succeeds once neither program runs, so the refusals left nothing that
    // blocks a later try.
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    EXPECT_FALSE(fs::exists(Folder() + "/data/TORVANData.db"));
    EXPECT_TRUE(fs::exists(Folder("Elsewhere") + "/data/TORVANData.db"));
}

TEST_F(InstallerTest, TheDesktopOfAHomeIsTheOneItsUserDirsName) {
    const std::string home = *m_temp / "someone";
    // With no user-dirs file in the home, the answer is the plain Desktop folder.
    EXPECT_EQ(setup::DesktopFolderOfHome(home), home + "/Desktop");
    // $HOME is replaced by the home asked about, and an absolute path is taken as it stands. A
    // commented line and other keys do not count, which leads back to Desktop.
    const struct {
        std::string line;
        std::string desktop;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/桌面\"", home + "/桌面"},
        {"XDG_DESKTOP_DIR=\"/srv/desktops/someone\"", "/srv/desktops/someone"},
        {"# XDG_DESKTOP_DIR=\"$HOME/no\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"", home + "/Desktop"},
    };
    for (const auto& c : cases) {
        WriteAll(home + "/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n" + c.line + "\n");
        EXPECT_EQ(setup::DesktopFolderOfHome(home), c.desktop) << c.line;
    }
}

TEST_F(InstallerTest, UnderSudoTheUsersOwnSettingsAndShortcutBelongToThatUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    constexpr uid_t kUser = 4321;
    constexpr gid_t kGroup = 4322;
    const std::string home = *m_temp / "home-of-user";
    fs::create_directories(home);
    // The home must belong to that user, as a real one does, or files could not be created there
    // with the user's rights.
    ASSERT_EQ(::chown(home.c_str(), kUser, kGroup), 0);
    where.asRoot = true;
    where.ownerUid = kUser;
    where.ownerGid = kGroup;
    where.ownerHome = home;
    where.desktopFolder = setup::DesktopFolderOfHome(home);
    // Sends the fixture's Install to the user's file instead of SettingsPath(), which must stay
    // unwritten.
    settingsFile = setup::SetupSettings::FileFor(where);
    EXPECT_EQ(settingsFile, home + "/.config/VELM/VELM.conf");
    setup::InstallRequest request;
    // Two editions are installed in turn: the page bits of the first and the server setting of the
    // second must both be in the file, so the second run has to add to it rather than start it
    // anew.
    request.edition = 5;
    ASSERT_EQ(Install(request), InstallOutcome::Finished);
    request.edition = 10;
    ASSERT_EQ(Install(request), InstallOutcome::Finished);

    const auto owner = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return std::make_pair(info.st_uid, info.st_gid);
    };
    const std::pair<uid_t, gid_t> user{kUser, kGroup};
    // Folders created on the way count as well: a .config owned by root would keep the user's
    // other programs from writing their settings.
    for (const std::string& path :
         {home + "/.config", home + "/.config/VELM", settingsFile, home + "/Desktop", home + "/Desktop/VELM.desktop"}) {
        EXPECT_EQ(owner(path), user) << path;
    }
    setup::SetupSettings settings(settingsFile);
    EXPECT_EQ(settings.GetInt(setup::kArchivePageBits, -1), 6);
    EXPECT_EQ(settings.GetString(setup::kSocketIP), "10.10.8.2");
    EXPECT_EQ(settings.GetString(setup::kFilePath), Folder());
    // Nothing of it went into root's own settings; the program and the menu entry stay root's.
    EXPECT_FALSE(fs::exists(SettingsPath()));
    // The group is not compared here, just the owner.
    EXPECT_EQ(owner(Folder() + "/VELM").first, 0u);
    EXPECT_EQ(owner(where.applicationsFolder + "/VELM.desktop").first, 0u);
    // The process is root again afterwards.
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);
}

TEST_F(InstallerTest, UnderSudoTheLocationsAreThoseOfTheUserWhoRanIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    // Uses an account that exists on most systems, because the home is looked up from the user id
    // and an invented id has none.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody";
    }
    // sudo sets these two variables for the command it runs. Setting them by hand imitates that
    // without starting sudo.
    setenv("SUDO_UID", std::to_string(nobody->pw_uid).c_str(), 1);
    setenv("SUDO_GID", std::to_string(nobody->pw_gid).c_str(), 1);
    const setup::InstallLocations sudo = setup::InstallLocations::ForThisProcess();
    // Removed before the checks, so that the last one sees a process without them and later tests
    // are not affected.
    unsetenv("SUDO_UID");
    unsetenv("SUDO_GID");
    EXPECT_TRUE(sudo.WritesForOwner());
    EXPECT_EQ(sudo.ownerHome, nobody->pw_dir);
    EXPECT_EQ(sudo.desktopFolder, setup::DesktopFolderOfHome(nobody->pw_dir));
    EXPECT_EQ(setup::SetupSettings::FileFor(sudo), std::string(nobody->pw_dir) + "/.config/VELM/VELM.conf");
    // Without the two variables root is installing for itself, and there is no other owner to
    // write for.
    EXPECT_FALSE(setup::InstallLocations::ForThisProcess().WritesForOwner());
}
