/*
 * Installs into a temporary folder through the fixture, then runs CUninstaller in the same process
 * and checks what is gone, what stays and what the user is told. Answers to its questions are
 * queued on the seam before Run(), and the seam keeps the messages shown. Where a service unit is
 * involved, a recorder takes the place of systemctl, so the commands can be compared without
 * touching real services. The last test checks the unit text and commands directly, with no
 * installation.
 */
#include "InstallerFixture.h"
#include "setup/CUninstaller.h"
#include "server/unit/ServiceUnit.h"
#include "setup/UninstallList.h"

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

// Paths relative to the folder, at every depth, sorted so that two listings can be compared. A
// missing folder throws here.
std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(item.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(InstallerTest, UninstallRemovesWhatWasInstalledAndKeepsTheData) {
    setup::InstallRequest request;
    request.outlineWJ = true;
    ASSERT_EQ(Install(request), setup::InstallOutcome::Finished);
    // Someone else's file named in the list, and a file of the user inside data/, stay.
    WriteAll(*m_temp / "sentinel.txt", "keep");
    WriteAll(Folder() + "/data/own.txt", "keep");
    {
        // Three lines the uninstaller must not obey: a file outside the folder, one inside data,
        // and a path that begins with the folder but climbs out through "..". The last shows that
        // comparing the start of the path is not enough.
        std::ofstream list(Folder() + "/uninstall.list", std::ios::app);
        list << "F\t" << (*m_temp / "sentinel.txt") << "\nF\t" << Folder() << "/data/own.txt\nF\t" << Folder()
             << "/../sentinel.txt\n";
    }
    // Drops the messages of the installation, so the first one shown afterwards is the
    // uninstaller's question.
    seam.Clear();
    seam.QueueAnswer(ui::IDYES);
    // The closing slash is deliberate variety: the other tests pass the folder without one, and
    // both forms must work.
    setup::CUninstaller uninstaller(Folder() + "/", ui);
    EXPECT_TRUE(uninstaller.Run());
    EXPECT_EQ(seam.Shown().front().text, "确定要卸载VELM吗？数据文件夹data将保留。");
    EXPECT_EQ(Contents(Folder()), (std::vector<std::string>{"data", "data/TORVANData.db", "data/own.txt"}));
    EXPECT_EQ(ReadAll(*m_temp / "sentinel.txt"), "keep");
    EXPECT_FALSE(fs::exists(where.desktopFolder + "/VELM.desktop"));
    EXPECT_FALSE(fs::exists(where.applicationsFolder + "/VELM.desktop"));
    EXPECT_FALSE(fs::exists(where.applicationsFolder + "/velm-vdq.desktop"));
    EXPECT_FALSE(fs::exists(where.mimeFolder + "/packages/velm-vdq.xml"));
    EXPECT_EQ(ReadAll(where.mimeAppsList).find("application/x-vdq"), std::string::npos);
}

TEST_F(InstallerTest, UninstallAsksFirstAndNeedsTheList) {
    ASSERT_EQ(Install(), setup::InstallOutcome::Finished);
    // Taken before the refusal, so the comparison shows that answering no removes nothing at all.
    const auto before = Contents(Folder());
    seam.QueueAnswer(ui::IDNO);
    EXPECT_FALSE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(Contents(Folder()), before);

    // The installation is otherwise whole; losing the list alone must make Run() fail with a
    // message.
    fs::remove(Folder() + "/uninstall.list");
    EXPECT_FALSE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(seam.Last().text.rfind("没有找到", 0), 0u) << seam.Last().text;
}

TEST_F(InstallerTest, UninstallTakesTheFileTypeOutOfTheApplicationsTypeCache) {
    // The cache is written by this tool, so without it there is nothing to check.
    if (std::system("command -v update-desktop-database >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "update-desktop-database is not installed";
    }
    setup::InstallRequest request;
    request.outlineWJ = true;
    ASSERT_EQ(Install(request), setup::InstallOutcome::Finished);
    const std::string cache = where.applicationsFolder + "/mimeinfo.cache";
    // Proves that the entry was there first; otherwise its absence after the uninstall would say
    // nothing.
    EXPECT_NE(ReadAll(cache).find("application/x-vdq=velm-vdq.desktop"), std::string::npos) << ReadAll(cache);
    seam.QueueAnswer(ui::IDYES);
    EXPECT_TRUE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(ReadAll(cache).find("velm-vdq.desktop"), std::string::npos) << ReadAll(cache);
}

namespace {

using Commands = std::vector<std::vector<std::string>>;

// Notes the systemctl commands instead of running them; fails them when told to.
auto Recorder(Commands& ran, bool fails = false) {
    // Holds the vector by reference, so it must outlive the uninstaller the recorder is given to.
    // Commands are appended, also when the recorder is told to fail, so several calls add up in
    // order.
    return [&ran, fails](const Commands& commands, std::string& error) {
        ran.insert(ran.end(), commands.begin(), commands.end());
        if (fails) {
            error = "systemctl --user daemon-reload：Failed to connect to bus";
        }
        return !fails;
    };
}

} // namespace

// The data service installs itself as a service (VELMServer --install-service), never Setup, whatever its
// options. The uninstaller stops and removes the unit of its installation's folder before anything else goes
// (the service running under it is stopped with it); another folder's unit it leaves alone.
TEST_F(InstallerTest, TheUnitTheDataServiceInstalledIsStoppedAndRemovedWithTheInstallation) {
    setup::InstallRequest request;
    request.velmServer = true;
    const fs::path unitPath = *m_temp / "config/systemd/user/velmserver.service";
    // Both rounds differ only in the folder written into the unit, which is what decides whose
    // unit it is.
    struct Row {
        const char* name;
        std::string folder;
        bool removed;
    } rows[] = {{"another folder's unit", "/opt/other VELM", false}, {"its own unit", Folder(), true}};
    for (const Row& row : rows) {
        // Each round needs a new installation, because the uninstall of the round before removed
        // it.
        ASSERT_EQ(Install(request), setup::InstallOutcome::Finished);
        EXPECT_FALSE(fs::exists(unitPath)) << "Setup wrote a unit";
        fs::create_directories(unitPath.parent_path());
        WriteAll(unitPath, *service_unit::UnitText(row.folder, false, ""));
        Commands ran;
        seam.Clear();
        seam.QueueAnswer(ui::IDYES);
        setup::CUninstaller uninstaller(Folder(), ui);
        // Both members are set before Run(). The recorder keeps systemctl from being called, and
        // false selects the user's unit, hence the --user in the command expected below.
        uninstaller.m_runServiceCommands = Recorder(ran);
        uninstaller.m_machineUnit = false;
        EXPECT_TRUE(uninstaller.Run()) << row.name;
        EXPECT_FALSE(fs::exists(Folder() + "/VELM")) << row.name;
        EXPECT_EQ(fs::exists(unitPath), !row.removed) << row.name;
        const Commands stopped = {{"systemctl", "--user", "disable", "--now", "velmserver.service"}};
        // The whole list is compared: one disable command for its own unit, and no command at all
        // for another folder's.
        EXPECT_EQ(ran, row.removed ? stopped : Commands()) << row.name;
        // Clears away the unit that was left alone, so the next round's check that Setup writes
        // none starts clean. If it is already gone, this does nothing.
        fs::remove(unitPath);
    }
}

// A unit systemctl cannot stop (no user session): nothing is removed, the clerk is told why, and the uninstall
// can be run again.
TEST_F(InstallerTest, AServiceThatCannotBeStoppedKeepsTheInstallationAndIsTold) {
    ASSERT_EQ(Install(), setup::InstallOutcome::Finished);
    const fs::path unitPath = *m_temp / "config/systemd/user/velmserver.service";
    fs::create_directories(unitPath.parent_path());
    WriteAll(unitPath, *service_unit::UnitText(Folder(), false, ""));
    Commands ran;
    seam.QueueAnswer(ui::IDYES);
    setup::CUninstaller uninstaller(Folder(), ui);
    // The recorder fails, standing for a systemctl that can't reach the user's session.
    uninstaller.m_runServiceCommands = Recorder(ran, true);
    uninstaller.m_machineUnit = false;
    EXPECT_FALSE(uninstaller.Run());
    EXPECT_TRUE(fs::exists(unitPath));
    // With list and program still in place, a second attempt has all it needs; this holds only as
    // long as the service is stopped before any file is removed.
    EXPECT_TRUE(fs::exists(Folder() + "/uninstall.list"));
    EXPECT_TRUE(fs::exists(Folder() + "/VELM"));
    // The message names the unit's path and carries the recorder's error text in brackets.
    EXPECT_EQ(seam.Last().text, "VELM数据服务无法停止，未卸载：" + unitPath.string() +
                                    "（systemctl --user daemon-reload：Failed to connect to bus）");
}

// A machine's unit runs as the user who ran sudo and starts with the machine; a user's runs as the user.
TEST(ServiceUnit, AMachinesUnitRunsAsTheUserWhoRanSudoAndStartsWithTheMachine) {
    const std::string machine = *service_unit::UnitText("/opt/VELM", true, "clerk");
    // The line breaks on both sides make this match a whole line, not part of a longer one.
    EXPECT_NE(machine.find("\nUser=clerk\n"), std::string::npos) << machine;
    EXPECT_NE(machine.find("\nWantedBy=multi-user.target\n"), std::string::npos) << machine;
    const std::string user = *service_unit::UnitText("/home/clerk/VELM", false, "");
    EXPECT_EQ(user.find("User="), std::string::npos) << user;
    EXPECT_NE(user.find("\nWantedBy=default.target\n"), std::string::npos) << user;
    EXPECT_EQ(service_unit::UnitFolder(true), "/etc/systemd/system");
    EXPECT_EQ(service_unit::DisableCommands(true), (Commands{{"systemctl", "disable", "--now", "velmserver.service"}}));
    // A line break in the folder would start a new line in the unit file, so no text is returned
    // for it.
    EXPECT_FALSE(service_unit::UnitText("/opt/VE\nLM", false, ""));
}
