/*
 * Checks the application object first on its own and then through a whole start and end. The early
 * tests build a bare CVELMApp with no services set and read back its starting values, its rights
 * and warning answers, and the current person. The Shutdown tests take m_app and m_services from
 * ShellTest, run InitInstance and then ExitInstance, and read the counters in m_services to see
 * what was given back and how often.
 */
#include "ShellTestSupport.h"
#include "tests/app/WindowServicesDouble.h"

#include "app/menu/FlatMenuHook.h"

TEST(Application, ConstructionValues) {
    const CVELMApp app;
    EXPECT_EQ(app.m_strLoginUser, "管理员");
    EXPECT_EQ(app.m_iRights, 0);
    EXPECT_EQ(app.m_tagPageInfo.iLeftMargin2, 55);
    EXPECT_EQ(app.m_tagPageInfo.iTopMargin2, 30);
    EXPECT_EQ(app.m_tagYJCS.iGZLX, 5);
    EXPECT_EQ(app.m_tagYJCS.iQBCS, 2);
    EXPECT_EQ(app.m_tagXTSZ.iJMXS, 0);
    EXPECT_EQ(app.m_crTheme, gdi::RGB(204, 0, 0));
    EXPECT_EQ(app.m_strDBName, "TORVANData");
    EXPECT_EQ(app.m_bNewArchive, 1);
    EXPECT_EQ(app.m_bEditable, 1);
    EXPECT_EQ(app.m_pDataAccess, nullptr);
    EXPECT_FALSE(app.m_fontSmall.has_value());
    EXPECT_EQ(app.m_tagImageDefaults, (std::array<int, 7>{15, 15, 15, 15, 1, 200, -1}));
    const AppJpegOptions& jpeg = app.m_tagJpegOptions;
    // The record is spread into an array of int so that one comparison covers its nine values, the
    // reserved ones included.
    EXPECT_EQ((std::array<int, 9>{jpeg.quality, jpeg.smoothing, jpeg.sampling, jpeg.progressive, jpeg.showDialog,
                                  jpeg.reserved[0], jpeg.reserved[1], jpeg.reserved[2], jpeg.reserved[3]}),
              (std::array<int, 9>{90, 0, 1, 0, 0, 0, 1, 1, 0}));
    CVELMApp other;
    // The quality is changed after construction, so the session can answer 55 only if it reads the
    // program's live record and not a copy taken when it was built.
    other.m_tagJpegOptions.quality = 55;
    EXPECT_EQ(other.m_archiveSession.JpegWriteOptions().quality, 55) << "the forms write with the program's record";
    EXPECT_EQ(app.m_curArchive.m_strYJID, "0");
}

TEST(Application, HasRight) {
    struct Row {
        const char* user;
        int rights;
        int mask;
        bool answer;
    };
    // The name "admin" passes mask 1 even with rights 0, yet fails masks 16 and 2 with rights 63,
    // which contains both bits. "Admin" is judged by its bits like other users, so the comparison
    // is case-sensitive. For the rest the mask is tested against the rights: 6 is 4 + 2, so mask 4
    // passes and mask 8 does not.
    const Row rows[] = {
        {"admin", 0, 1, true}, {"admin", 63, 16, false}, {"admin", 63, 2, false}, {"Admin", 0, 1, false},
        {"Admin", 1, 1, true}, {"张三", 63, 1, true},    {"张三", 63, 32, true},  {"张三", 0, 1, false},
        {"张三", 6, 4, true},  {"张三", 6, 8, false},    {"管理员", 0, 1, false}, {"管理员", 0, 16, false},
    };
    for (const Row& row : rows) {
        CVELMApp app;
        app.m_strLoginUser = row.user;
        app.m_iRights = row.rights;
        EXPECT_EQ(app.HasRight(row.mask), row.answer) << row.user << " rights " << row.rights << " mask " << row.mask;
    }
}

TEST(Application, IsWarningKindOn) {
    CVELMApp app;
    // 257 is 256 + 1, so the kinds 1 and 256 are on and 512 is off.
    app.m_tagYJCS.YJCS = 257;
    EXPECT_TRUE(app.IsWarningKindOn(1));
    EXPECT_TRUE(app.IsWarningKindOn(256));
    EXPECT_FALSE(app.IsWarningKindOn(512));
    EXPECT_FALSE(app.IsWarningKindOn(0x10000));
}

TEST(Application, CurrentPersonComesFromTheTreeOrTheOfflineFile) {
    CVELMApp app;
    EXPECT_EQ(app.GetCurrentPersonId(), "");
    OrgNode node;
    node.ID = "P1";
    node.MC = "李四";
    WindowServicesDouble windows;
    windows.Select(&node);
    app.m_pWindows = &windows;
    EXPECT_EQ(app.GetCurrentPersonId(), "P1");
    EXPECT_EQ(app.GetCurrentPersonName(), "李四");
    // The tree still has P1 selected here, so the answers below show that an offline file takes
    // precedence over the selection.
    app.m_tagOffline.strFile = "/x/a.vdq";
    app.m_tagOffline.strPersonId = "P9";
    app.m_tagOffline.strPersonName = "王五";
    EXPECT_EQ(app.GetCurrentPersonId(), "P9");
    EXPECT_EQ(app.GetCurrentPersonName(), "王五");
}

TEST(Application, HomePanelIsMarkedOnlyWithAMainWindow) {
    CVELMApp app;
    // Called while m_pWindows is still null: the call has to return without using it.
    app.MarkHomePanelStale();
    WindowServicesDouble windows;
    app.m_pWindows = &windows;
    app.MarkHomePanelStale();
    EXPECT_EQ(windows.homePanelMarks, 1);
}

TEST(Application, ProfileCallsWithoutServicesAnswerTheDefaults) {
    CVELMApp app;
    EXPECT_EQ(app.GetProfileInt("Settings", "m_iSocketPort", 8001), 8001);
    EXPECT_EQ(app.GetProfileString("Settings", "m_strUserName", "admin"), "admin");
    EXPECT_FALSE(app.WriteProfileInt("Settings", "m_iSocketPort", 1));
}

using Shutdown = ShellTest;

TEST_F(Shutdown, LocalModeClosesTheDatabaseAndReleasesEverything) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    ASSERT_TRUE(m_app->InitInstance());
    // Installed by the test itself, so that ExitInstance has a hook to remove.
    InstallFlatMenuHook();
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_FALSE(IsFlatMenuHookInstalled());
    EXPECT_FALSE(m_app->m_adoDatabase.IsOpen());
    EXPECT_EQ(m_app->m_pDataAccess, nullptr);
    EXPECT_EQ(m_app->m_hResModule, nullptr);
    EXPECT_FALSE(m_app->m_fontTitle.has_value());
    EXPECT_EQ(m_services->instanceReleases, 1);
    EXPECT_EQ(m_services->socketClientDestroys, 0);
    // A second exit finds nothing left to release.
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_EQ(m_services->instanceReleases, 1);
}

TEST_F(Shutdown, NetworkModeDisconnectsTheChannelFirst) {
    WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
    CAdoDatabase channel;
    m_services->socketChannel = &channel;
    ASSERT_TRUE(m_app->InitInstance());
    // The pointer only has to be non-null. It refers to a CAdoDatabase, so nothing may use it as a
    // CDlgSocketClient; the services double merely counts the call that ends it.
    m_app->m_pSocketClient = reinterpret_cast<CDlgSocketClient*>(&channel);
    WindowServicesDouble windows;
    m_app->m_pWindows = &windows;
    m_app->ExitInstance();
    EXPECT_EQ(m_services->socketClientDestroys, 1);
    EXPECT_EQ(m_app->m_pSocketClient, nullptr);
    EXPECT_EQ(m_app->m_pWindows, nullptr);
    EXPECT_EQ(m_app->m_pDataAccess, nullptr);
}

TEST_F(Shutdown, AStartThatEndedEarlyExitsCleanly) {
    // Makes InitInstance stop early. ExitInstance then has to cope with a start that is only half
    // done, and still releases the instance exactly once.
    m_services->resourceModuleThere = false;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_EQ(m_services->instanceReleases, 1);
}
