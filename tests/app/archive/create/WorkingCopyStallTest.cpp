// The working copies a store writes on its way into the database do not wait for the disk: on a busy disk each
// wait is seconds of a frozen window. The disk is made slow for the working folder alone by standing in for
// fsync in this test program (the database's own syncs keep their speed).
#include "ArchiveDialogsSupport.h"

#include "forms/io/WorkingFolder.h"
#include "tests/app/StallCheck.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_slowDisk{false};
std::atomic<int> g_workingSyncs{0};
std::mutex g_folderMutex;
std::string g_slowFolder; // without its trailing "/"

constexpr auto kSlowSync = std::chrono::milliseconds(400);

bool InSlowFolder(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) {
        return false;
    }
    const std::string target(path, static_cast<std::size_t>(length));
    std::lock_guard lock(g_folderMutex);
    return !g_slowFolder.empty() && target.compare(0, g_slowFolder.size(), g_slowFolder) == 0;
}

} // namespace

// Every fsync of this program comes here; those of files in the working folder take as long as on a busy disk.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    if (g_slowDisk.load() && InSlowFolder(fd)) {
        ++g_workingSyncs;
        std::this_thread::sleep_for(kSlowSync);
    }
    return real(fd);
}

namespace {

class WorkingCopies : public archivetest::ArchiveDialogsTest {
protected:
    void SetUp() override {
        ArchiveDialogsTest::SetUp();
        std::string folder = forms::WorkingFolder();
        ASSERT_FALSE(folder.empty());
        folder.pop_back();
        std::lock_guard lock(g_folderMutex);
        g_slowFolder = folder;
    }
    void TearDown() override {
        g_slowDisk = false;
        ArchiveDialogsTest::TearDown();
    }
    // The disk turns slow for what follows.
    void SlowDisk() {
        g_workingSyncs = 0;
        g_slowDisk = true;
    }
};

TEST_F(WorkingCopies, SavingAFormArchiveOnABusyDiskKeepsTheWindowAlive) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    SlowDisk();
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(g_workingSyncs.load(), 0) << "the working copy waited for the disk";
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
}

TEST_F(WorkingCopies, StoringAScannedArchiveDirectlyWaitsForNoWorkingFile) {
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i) {
        const std::string page = m_dir.File("page" + std::to_string(i) + ".jpg");
        MakeJpeg(page, i % 2 == 0 ? Qt::white : Qt::yellow);
        pages.push_back(page);
    }
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strRID = "P1";
    c.m_pOwnerNode = &m_node;
    c.m_strWJM = "纸质档案";
    c.m_strQSRQ = "2024-03-01";
    CReportView offscreen(m_app, nullptr);
    offscreen.OnInitialUpdate();
    SlowDisk();
    // The watchdog's side of this road is StallRoads.TheDirectSaveOfAScannedArchiveOfLargePages.
    ASSERT_TRUE(offscreen.StoreScannedArchive(pages)) << offscreen.LastError();
    EXPECT_EQ(g_workingSyncs.load(), 0) << "a working copy waited for the disk";
    EXPECT_EQ(Value("select count(*) from ad03"), "3");
}

} // namespace
