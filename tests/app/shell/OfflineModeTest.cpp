#include "ShellTestSupport.h"

namespace {

struct SeenAtArchiveWindow {
    std::string personId;
    std::string personName;
    std::string wid;
    std::string archivePerson;
    bool hasNode = false;
    std::string nodeName;
    std::string nodePost;
    int nodeKind = -1;
    int editable = -1;
    int newArchive = -1;
    std::string openedFile;
    bool copyIsReadOnly = false;
};

} // namespace

class OfflineMode : public ShellTest {
protected:
    // An offline archive file of one person with two archives, carrying the whole-file cipher.
    std::string MakeOfflineFile(const std::string& adminPassword, bool withPerson = true) {
        const std::string file = P("person 张三.vdq");
        MakeDatabase(file);
        CAdoDatabase db;
        std::vector<std::string> statements = {
            "update as01 set yhmm='" + adminPassword + "' where yhm='admin'",
            "insert into AD02 (RID,WJM,WID,LX) values ('P1','B表','W2',0)",
            "insert into AD02 (RID,WJM,WID,LX) values ('P1','A表','W1',0)",
        };
        if (withPerson) {
            statements.push_back("insert into AD01 (ID,MC,PID,LX,ZW) values ('P1','张三','U1',1,'局长')");
        }
        EXPECT_TRUE(Run(db, file, statements)) << db.m_strError;
        EXPECT_EQ(Encrypt_FileEncrypt(file, crypto::BuiltInSecret(crypto::Secret::DatabasePassword)), "");
        return file;
    }

    void WatchArchiveWindow() {
        m_services->onArchiveWindow = [this](CVELMApp& app) {
            m_seen.personId = app.GetCurrentPersonId();
            m_seen.personName = app.GetCurrentPersonName();
            m_seen.wid = app.m_curArchive.m_strWID;
            m_seen.archivePerson = app.m_curArchive.m_strRID;
            m_seen.hasNode = app.m_tagOffline.pNode != nullptr;
            if (m_seen.hasNode) {
                m_seen.nodeName = app.m_tagOffline.pNode->MC;
                m_seen.nodePost = app.m_tagOffline.pNode->ZW;
                m_seen.nodeKind = app.m_tagOffline.pNode->LX;
            }
            m_seen.editable = app.m_bEditable;
            m_seen.newArchive = app.m_bNewArchive;
            m_seen.openedFile = m_services->connects.empty() ? "" : m_services->connects.back().source;
            struct stat info {};
            m_seen.copyIsReadOnly = stat(m_seen.openedFile.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
        };
    }

    SeenAtArchiveWindow m_seen;
};

TEST_F(OfflineMode, AFileWithAPasswordAsksForItThenShowsTheFirstArchive) {
    const std::string file = MakeOfflineFile(Cipher("secret"));
    const std::string before = ReadFile(file);
    m_services->arguments = {file};
    m_services->settings.WriteProfileInt("Settings", "m_tagPageInfo.iTopMargin2", 9);
    m_services->settings.WriteProfileInt("Settings", "m_tagYJCS.YJCS", 257);
    WatchArchiveWindow();
    ui::MessageBoxSeam messages;

    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_FALSE(m_app->StartFailed());
    EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;
    EXPECT_EQ(m_services->offlinePasswordRuns, 1);
    EXPECT_EQ(m_services->archiveWindowRuns, 1);
    EXPECT_EQ(m_services->logins, 0);
    EXPECT_EQ(m_services->mainWindows, 0);

    EXPECT_EQ(m_app->m_tagOffline.strFile, file);
    EXPECT_EQ(m_seen.personId, "P1");
    EXPECT_EQ(m_seen.personName, "张三");
    EXPECT_EQ(m_seen.wid, "W1");
    EXPECT_EQ(m_seen.archivePerson, "P1");
    ASSERT_TRUE(m_seen.hasNode);
    EXPECT_EQ(m_seen.nodeName, "张三");
    EXPECT_EQ(m_seen.nodePost, "局长");
    EXPECT_EQ(m_seen.nodeKind, 1);
    EXPECT_EQ(m_seen.editable, 0);
    EXPECT_EQ(m_seen.newArchive, 0);

    // A private, read-only, deciphered copy was opened; the user's file is untouched.
    EXPECT_NE(m_seen.openedFile, file);
    EXPECT_EQ(m_seen.openedFile.rfind(P("tmp/VELM/"), 0), 0u) << m_seen.openedFile;
    EXPECT_TRUE(m_seen.copyIsReadOnly);
    EXPECT_EQ(ReadFile(file), before);

    // Offline mode reads no VELM.ini and only the margins and counts of the settings.
    EXPECT_EQ(m_app->m_tagPageInfo.iTopMargin2, 9);
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 0);
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, 0);
    EXPECT_EQ(m_app->m_iAppType, 0);
    EXPECT_EQ(m_app->m_bSocketMode + m_app->m_bSQLServer + m_app->m_bReportClient, 0);
    EXPECT_FALSE(m_app->HasRight(1));

    m_app->ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(m_seen.openedFile));
    EXPECT_EQ(m_app->m_tagOffline.pNode, nullptr);
}

TEST_F(OfflineMode, ClosingThePasswordDialogEndsQuietly) {
    m_services->arguments = {MakeOfflineFile(Cipher("secret"))};
    m_services->offlinePasswordAnswer = ui::IDCANCEL;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(m_services->archiveWindowRuns, 0);
}

TEST_F(OfflineMode, AFileWithoutAPasswordOpensAtOnce) {
    m_services->arguments = {MakeOfflineFile("")};
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_services->offlinePasswordRuns, 0);
    EXPECT_EQ(m_services->archiveWindowRuns, 1);
}

TEST_F(OfflineMode, AnArchiveWithoutItsPersonRowOpensForNoPerson) {
    // The first archive is found through its person row: without it there is none.
    m_services->arguments = {MakeOfflineFile("", false)};
    WatchArchiveWindow();
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_services->archiveWindowRuns, 1);
    EXPECT_EQ(m_seen.personId, "");
    EXPECT_EQ(m_seen.wid, "");
    EXPECT_EQ(m_seen.personName, "");
    EXPECT_FALSE(m_seen.hasNode);
}

TEST_F(OfflineMode, AFileThatIsNotADatabaseIsRefused) {
    for (const std::string& content : {std::string(), std::string(5000, 'x')}) {
        const std::string file = P("bad.vdq");
        std::ofstream(file, std::ios::binary) << content;
        CVELMApp app;
        app.SetServices(m_services.get());
        m_services->arguments = {file};
        ui::MessageBoxSeam messages;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Last().text, "离线文件打开失败！");
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
        app.ExitInstance();
    }
    m_services->arguments = {P("missing.vdq")};
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(messages.Last().text, "离线文件打开失败！");
    EXPECT_EQ(m_services->archiveWindowRuns, 0);
}

TEST_F(OfflineMode, TheFileIsRecognisedOnlyByItsLowerCaseExtension) {
    const std::string file = MakeOfflineFile("");
    std::filesystem::rename(file, P("a.VDQ"));
    m_services->arguments = {P("a.VDQ")};
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(messages.Last().text, "DbType被改动！");
}
