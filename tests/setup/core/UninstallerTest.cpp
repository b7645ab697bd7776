#include "InstallerFixture.h"
#include "setup/CUninstaller.h"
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
