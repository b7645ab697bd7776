#include "InstallerFixture.h"
#include "setup/CUninstaller.h"
#include "setup/ServiceUnit.h"
#include "setup/UninstallList.h"

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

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
        std::ofstream list(Folder() + "/uninstall.list", std::ios::app);
        list << "F\t" << (*m_temp / "sentinel.txt") << "\nF\t" << Folder() << "/data/own.txt\nF\t" << Folder()
             << "/../sentinel.txt\n";
    }
    seam.Clear();
    seam.QueueAnswer(ui::IDYES);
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
    const auto before = Contents(Folder());
    seam.QueueAnswer(ui::IDNO);
    EXPECT_FALSE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(Contents(Folder()), before);

    fs::remove(Folder() + "/uninstall.list");
    EXPECT_FALSE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(seam.Last().text.rfind("没有找到", 0), 0u) << seam.Last().text;
}

TEST_F(InstallerTest, UninstallTakesTheFileTypeOutOfTheApplicationsTypeCache) {
    if (std::system("command -v update-desktop-database >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "update-desktop-database is not installed";
    }
    setup::InstallRequest request;
    request.outlineWJ = true;
    ASSERT_EQ(Install(request), setup::InstallOutcome::Finished);
    const std::string cache = where.applicationsFolder + "/mimeinfo.cache";
    EXPECT_NE(ReadAll(cache).find("application/x-vdq=velm-vdq.desktop"), std::string::npos) << ReadAll(cache);
    seam.QueueAnswer(ui::IDYES);
    EXPECT_TRUE(setup::CUninstaller(Folder(), ui).Run());
    EXPECT_EQ(ReadAll(cache).find("velm-vdq.desktop"), std::string::npos) << ReadAll(cache);
}

namespace {

using Commands = std::vector<std::vector<std::string>>;

// Notes the systemctl commands instead of running them; fails them when told to.
auto Recorder(Commands& ran, bool fails = false) {
    return [&ran, fails](const Commands& commands, std::string& error) {
        ran.insert(ran.end(), commands.begin(), commands.end());
        if (fails) {
            error = "systemctl --user daemon-reload：Failed to connect to bus";
        }
        return !fails;
    };
}

} // namespace

// Asked for the data service, Setup writes the service's unit for the installation's own folder among the
// user's units and enables it; the uninstaller stops and disables it and takes its file away.
TEST_F(InstallerTest, TheDataServiceIsInstalledAsAUserServiceAndUninstalledWithTheRest) {
    Commands ran;
    setup::InstallRequest request;
    request.velmServer = true;
    ASSERT_EQ(Install(request, [&](setup::CInstaller& installer) { installer.m_runServiceCommands = Recorder(ran); }),
              setup::InstallOutcome::Finished);
    const std::string unitPath = *m_temp / "config/systemd/user/velmserver.service";
    const std::string unit = ReadAll(unitPath);
    for (const std::string& line :
         {"ExecStart=\"" + Folder() + "/VELMServer\" --headless", "WorkingDirectory=" + Folder(),
          std::string("Restart=on-failure"), std::string("TimeoutStopSec=30"), std::string("MemoryMax=3G"),
          std::string("WantedBy=default.target")}) {
        EXPECT_NE(unit.find("\n" + line + "\n"), std::string::npos) << line << "\n" << unit;
    }
    EXPECT_EQ(unit.find("User="), std::string::npos) << unit;
    EXPECT_EQ(ran, (Commands{{"systemctl", "--user", "daemon-reload"},
                             {"systemctl", "--user", "enable", "--now", "velmserver.service"}}));

    ran.clear();
    seam.Clear();
    seam.QueueAnswer(ui::IDYES);
    setup::CUninstaller uninstaller(Folder(), ui);
    uninstaller.m_runServiceCommands = Recorder(ran);
    EXPECT_TRUE(uninstaller.Run());
    EXPECT_FALSE(fs::exists(unitPath));
    EXPECT_EQ(ran, (Commands{{"systemctl", "--user", "disable", "--now", "velmserver.service"}}));
}

// A session without systemd (no user bus): the unit is written all the same, the clerk is told why it does
// not start by itself, and the installation finishes. Without the data service asked for, no unit.
TEST_F(InstallerTest, AUnitThatCannotBeEnabledIsToldAndNoUnitWithoutTheService) {
    Commands ran;
    ASSERT_EQ(Install({}, [&](setup::CInstaller& installer) { installer.m_runServiceCommands = Recorder(ran); }),
              setup::InstallOutcome::Finished);
    EXPECT_FALSE(fs::exists(*m_temp / "config/systemd/user/velmserver.service"));
    EXPECT_TRUE(ran.empty());

    setup::InstallRequest request;
    request.velmServer = true;
    ASSERT_EQ(
        Install(request, [&](setup::CInstaller& installer) { installer.m_runServiceCommands = Recorder(ran, true); }),
        setup::InstallOutcome::Finished);
    EXPECT_TRUE(fs::exists(*m_temp / "config/systemd/user/velmserver.service"));
    EXPECT_EQ(seam.Last().text,
              "VELM数据服务未能设为自动启动：systemctl --user daemon-reload：Failed to connect to bus");
}

// A machine's unit runs as the user who ran sudo and starts with the machine; the unit the build stages
// beside the programs is the one Setup writes for the user.
TEST(ServiceUnit, AMachinesUnitRunsAsTheUserAndTheBuildsUnitIsSetupsOwn) {
    const std::string machine = setup::ServiceUnitText("/opt/VELM", true, "clerk");
    EXPECT_NE(machine.find("\nUser=clerk\n"), std::string::npos) << machine;
    EXPECT_NE(machine.find("\nWantedBy=multi-user.target\n"), std::string::npos) << machine;
    setup::InstallLocations asRoot;
    asRoot.asRoot = true;
    EXPECT_EQ(setup::ServiceUnitFolder(asRoot), "/etc/systemd/system");
    EXPECT_EQ(setup::DisableServiceCommands(true), (Commands{{"systemctl", "disable", "--now", "velmserver.service"}}));
    EXPECT_EQ(ReadAll(std::string(VELM_PROGRAM_DIR) + "/velmserver.service"),
              setup::ServiceUnitText(VELM_PROGRAM_DIR, false, ""));
}
