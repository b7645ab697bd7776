/*
 * Starts the program with a .vdq file as its argument and follows it through the password
 * question, the private deciphered copy, the archive window and the end. InitInstance returns
 * false here even when all went well, because the archive window is the whole session; success is
 * therefore read from StartFailed, the messages shown and the run counters. What the window would
 * see is recorded by a callback while it runs, since ExitInstance clears that state. The other
 * tests give files that must be refused and compare the message.
 */
#include "ShellTestSupport.h"

#include "admin/DataFile.h"
#include "tests/app/StallCheck.h"

namespace {

// A snapshot taken while the archive window runs. The numbers start at -1, so a window that never
// ran cannot pass for one that saw 0.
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
    std::vector<std::string> copies; // the data files in the folder of private copies
    unsigned copyMode = 0;
    std::vector<std::string> runtimeFiles; // the files in the runtime folder
};

// The files below the folder, but for the locks of held folders when asked (empty, beside their folders).
std::vector<std::string> FilesBelow(const std::string& folder, bool skipLocks = false) {
    std::vector<std::string> files;
    // With the error code a folder that does not exist yields an empty list instead of an
    // exception. The checks after the program's end rely on that.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file() && !(skipLocks && it->path().extension() == ".lock")) {
            files.push_back(it->path().string());
        }
    }
    return files;
}

} // namespace

// Builds enciphered offline files and records what the archive window sees. The tests set
// m_services->arguments before InitInstance, which reads them to choose offline mode.
class OfflineMode : public ShellTest {
protected:
    // An offline archive file of one person with two archives, carrying the whole-file cipher.
    std::string MakeOfflineFile(const std::string& adminPassword, bool withPerson = true,
                                const std::vector<std::string>& more = {}) {
        const std::string file = P("person 张三.vdq");
        MakeDatabase(file);
        CAdoDatabase db;
        // W2 is inserted before W1, so a test that expects W1 shows that the first archive is not
        // simply the first row inserted. An empty adminPassword means a file that opens without a
        // question.
        std::vector<std::string> statements = {
            "update as01 set yhmm='" + adminPassword + "' where yhm='admin'",
            "insert into AD02 (RID,WJM,WID,LX) values ('P1','B表','W2',0)",
            "insert into AD02 (RID,WJM,WID,LX) values ('P1','A表','W1',0)",
        };
        if (withPerson) {
            // Without this row the two archives still name P1, but no such person exists.
            statements.push_back("insert into AD01 (ID,MC,PID,LX,ZW) values ('P1','张三','U1',1,'局长')");
        }
        // The extra statements come last, when the rows are in place, so they can add views or
        // triggers or alter a table.
        statements.insert(statements.end(), more.begin(), more.end());
        EXPECT_TRUE(Run(db, file, statements)) << db.m_strError;
        // Enciphered as the last step; after it the file can no longer be opened as a plain
        // database.
        EXPECT_EQ(Encrypt_FileEncrypt(file, crypto::BuiltInSecret(crypto::Secret::DatabasePassword)), "");
        return file;
    }

    // To be called before InitInstance, since the window runs inside it. The callback fills
    // m_seen, which the test then compares.
    void WatchArchiveWindow() {
        m_services->onArchiveWindow = [this](CVELMApp& app) {
            m_seen.personId = app.GetCurrentPersonId();
            m_seen.personName = app.GetCurrentPersonName();
            m_seen.wid = app.m_curArchive.m_strWID;
            m_seen.archivePerson = app.m_curArchive.m_strRID;
            // The node is copied out by value here, because pNode is null again after
            // ExitInstance.
            m_seen.hasNode = app.m_tagOffline.pNode != nullptr;
            if (m_seen.hasNode) {
                m_seen.nodeName = app.m_tagOffline.pNode->MC;
                m_seen.nodePost = app.m_tagOffline.pNode->ZW;
                m_seen.nodeKind = app.m_tagOffline.pNode->LX;
            }
            m_seen.editable = app.m_bEditable;
            m_seen.newArchive = app.m_bNewArchive;
            m_seen.copies = FilesBelow(P("cache/DataFiles"), true);
            struct stat info {};
            // The mode is taken only if there is exactly one copy and stat succeeds, otherwise it
            // is 0, so a missing copy cannot satisfy the check for 0600. The mask 07777 keeps the
            // special bits, which would also break that equality.
            m_seen.copyMode =
                m_seen.copies.size() == 1 && stat(m_seen.copies[0].c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
            // Locks are not skipped here: the runtime folder has to hold no file at all.
            m_seen.runtimeFiles = FilesBelow(P("tmp"));
        };
    }

    SeenAtArchiveWindow m_seen;
};

TEST_F(OfflineMode, AFileWithAPasswordAsksForItThenShowsTheFirstArchive) {
    const std::string file = MakeOfflineFile(Cipher("secret"));
    // Kept to compare the user's file byte for byte after the session.
    const std::string before = ReadFile(file);
    m_services->arguments = {file};
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_tagPageInfo.iTopMargin2", 9));
    // A trap: 257 is stored in the settings, but offline mode must leave YJCS at 0. The margin of
    // 9 above is the value it does take over.
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_tagYJCS.YJCS", 257));
    WatchArchiveWindow();
    ui::MessageBoxSeam messages;

    EXPECT_FALSE(m_app->InitInstance());
    // Tells this false apart from a failed start: the session simply ended inside InitInstance.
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

    // One private copy on disk, deciphered as it was written: nothing of the file in the runtime folder (a
    // small memory file system, often), and the user's file untouched.
    ASSERT_EQ(m_seen.copies.size(), 1u);
    EXPECT_EQ(m_seen.copyMode, 0600u);
    // The plain SQLite header at position 0 shows that the copy is deciphered, while the original
    // stays enciphered.
    EXPECT_EQ(ReadFile(m_seen.copies[0]).rfind("SQLite format 3", 0), 0u);
    EXPECT_TRUE(m_seen.runtimeFiles.empty()) << m_seen.runtimeFiles.front();
    EXPECT_EQ(ReadFile(file), before);

    // Offline mode reads no VELM.ini and only the margins and counts of the settings.
    EXPECT_EQ(m_app->m_tagPageInfo.iTopMargin2, 9);
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 0);
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, 0);
    EXPECT_EQ(m_app->m_iAppType, 0);
    EXPECT_EQ(m_app->m_bSocketMode + m_app->m_bSQLServer + m_app->m_bReportClient, 0);
    // Nobody logged in, so there is no account that could grant a right.
    EXPECT_FALSE(m_app->HasRight(1));

    m_app->ExitInstance();
    // The deciphered copy must not outlive the program.
    EXPECT_TRUE(FilesBelow(P("cache/DataFiles")).empty());
    EXPECT_EQ(m_app->m_tagOffline.pNode, nullptr);
}

// The file is deciphered into a private copy as it opens, as slow as the disk: the window thread keeps its event
// loop behind the wait window meanwhile.
TEST_F(OfflineMode, ASlowCopyOfTheFileIsMadeBehindTheWaitWindow) {
    m_services->arguments = {MakeOfflineFile("")};
    // Makes the copying step last kHeavyStep, long enough for a blocked window thread to show up
    // as a stall.
    m_services->slowSteps["offline copy"] = apptest::StallCheck::kHeavyStep;
    WatchArchiveWindow();
    ui::MessageBoxSeam messages;
    // Created before the start, so that it is there when the wait window appears.
    WaitWindowLook look;
    {
        // The inner block limits the stall check to the start itself.
        apptest::StallCheck stalls;
        EXPECT_FALSE(m_app->InitInstance());
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(look.Text(), "正在打开离线文件，请稍候...");
    EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;
    EXPECT_EQ(m_services->archiveWindowRuns, 1);
    EXPECT_EQ(m_seen.personName, "张三");
    EXPECT_TRUE(m_seen.hasNode);
}

TEST_F(OfflineMode, ClosingThePasswordDialogEndsQuietly) {
    m_services->arguments = {MakeOfflineFile(Cipher("secret"))};
    // Closing the dialog is the user's choice and not an error, so no message may appear and the
    // archive window must not open.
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
    // The window still opens; it only has no person, no archive and no node to show.
    EXPECT_EQ(m_services->archiveWindowRuns, 1);
    EXPECT_EQ(m_seen.personId, "");
    EXPECT_EQ(m_seen.wid, "");
    EXPECT_EQ(m_seen.personName, "");
    EXPECT_FALSE(m_seen.hasNode);
}

TEST_F(OfflineMode, AFileThatIsNotADatabaseIsRefused) {
    const std::string notData = "离线文件打开失败！\r\n错误原因：文件不是数据文件，或不是以本系统的密码加密的";
    // An empty file and 5000 bytes of 'x' have to end in the same message: neither deciphers to a
    // database.
    for (const std::string& content : {std::string(), std::string(5000, 'x')}) {
        const std::string file = P("bad.vdq");
        std::ofstream(file, std::ios::binary) << content;
        // Each round gets its own application object, so that nothing of the previous start
        // carries over. m_app is kept for the missing file below.
        CVELMApp app;
        app.SetServices(m_services.get());
        m_services->arguments = {file};
        ui::MessageBoxSeam messages;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Last().text, notData);
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
        app.ExitInstance();
    }
    m_services->arguments = {P("missing.vdq")};
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    // For a file that is not there the message stops after its first line, with no reason given.
    EXPECT_EQ(messages.Last().text, "离线文件打开失败！");
    EXPECT_EQ(m_services->archiveWindowRuns, 0);
}

// Checked as every data file is before it is used: a file that would run its sender's statements inside
// the program, or one of a later program, is refused with its reason and leaves no copy.
TEST_F(OfflineMode, AFileTheDataFileCheckRefusesIsNotOpened) {
    // The statement is run on an otherwise valid file, so it alone causes the refusal named in
    // message.
    struct Row {
        const char* name;
        std::string statement;
        std::string message;
    };
    const Row rows[] = {
        {"a view", "create view V1 as select * from AD01",
         "离线文件打开失败！\r\n错误原因：数据文件含有视图、触发器或虚拟表"},
        {"a trigger", "create trigger T1 after insert on AD02 begin delete from AD01; end",
         "离线文件打开失败！\r\n错误原因：数据文件含有视图、触发器或虚拟表"},
        {"a later layout", "alter table AD01 add column LATER1 text",
         std::string("离线文件打开失败！\r\n") + admin::kNewerFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // MakeOfflineFile uses the same name each time, so the enciphered file of the previous row
        // is removed before a new database is made there.
        std::filesystem::remove(P("person 张三.vdq"));
        CVELMApp app;
        app.SetServices(m_services.get());
        m_services->arguments = {MakeOfflineFile("", true, {row.statement})};
        ui::MessageBoxSeam messages;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(messages.Last().text, row.message);
        EXPECT_EQ(m_services->archiveWindowRuns, 0);
        // The refusal must also leave nothing in the folder of private copies.
        EXPECT_TRUE(FilesBelow(P("cache/DataFiles")).empty());
        app.ExitInstance();
    }
}

TEST_F(OfflineMode, TheFileIsRecognisedOnlyByItsLowerCaseExtension) {
    const std::string file = MakeOfflineFile("");
    // Only the case of the extension changes. The argument no longer selects offline mode, so the
    // normal start goes on and stops at the DbType message, because the test wrote no VELM.ini.
    std::filesystem::rename(file, P("a.VDQ"));
    m_services->arguments = {P("a.VDQ")};
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(messages.Last().text, "DbType被改动！");
}
