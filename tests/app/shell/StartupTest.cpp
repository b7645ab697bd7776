/*
 * Runs complete application starts against fake services and checks what each start asked for,
 * where it ended and what the user was told. A typical test writes the deployment values, makes a
 * database if that path needs one, sets the fake's answers and compares counters and messages
 * after InitInstance. The deployment values choose the path: local file, database server or
 * network channel, and administrator or reporting client. Tests that loop over cases build a new
 * application for each and close it themselves, because the fixture closes just its own. The last
 * test checks host and port shapes without a start.
 */
#include "ShellTestSupport.h"

#include "app/shell/ServiceAddress.h"
#include "common/codec/CTextCoder.h"
#include "tests/app/StallCheck.h"

namespace {

// Only the part behind the scheme is Base64 coded. Malformed text is coded the same way, which
// lets a test reach the checks that come after decoding.
std::string AddressArgument(const std::string& text) {
    return "torvan://" + CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, text, '/').GetString();
}

} // namespace

using Startup = ShellTest;

TEST_F(Startup, LocalAccessOpensTheProgramDatabaseUpgradesItAndLogsIn) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    ui::MessageBoxSeam messages;
    ASSERT_TRUE(m_app->InitInstance());
    // What is streamed behind an expectation is evaluated only when it fails, so Last() is not
    // called on an empty list here.
    EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;

    const std::string database = P("program/data/TORVANData.db");
    // Comparing whole vectors checks the count as well: one decryption request, for this path.
    EXPECT_EQ(m_services->decrypted, std::vector<std::string>{database});
    ASSERT_EQ(m_services->connects.size(), 1u);
    const auto& connect = m_services->connects[0];
    EXPECT_EQ(connect.kind, kDbAccessOdbc);
    EXPECT_EQ(connect.source, database);
    EXPECT_EQ(connect.catalog, "");
    EXPECT_EQ(connect.user, "Admin");
    EXPECT_EQ(connect.password, crypto::BuiltInSecret(crypto::Secret::DatabasePassword));
    EXPECT_EQ(m_services->upgrades, 1);
    EXPECT_TRUE(m_services->upgradedOpenDatabase);
    // The check that the file can be written leaves nothing beside it.
    EXPECT_FALSE(std::filesystem::exists(database + "-journal"));
    // Without a network channel the login works on the application's own database object, so the
    // two addresses are equal.
    EXPECT_EQ(m_services->dataAccessAtLogin, &m_app->m_adoDatabase);
    EXPECT_EQ(m_services->mainWindows, 1);
    EXPECT_EQ(m_app->m_bSQLServer, 0);
    EXPECT_EQ(m_app->m_bSocketMode, 0);
    EXPECT_EQ(m_app->m_bReportClient, 0);
    EXPECT_TRUE(m_app->m_fontDialog.has_value());
    EXPECT_NE(m_app->m_hResModule, nullptr);
    EXPECT_FALSE(m_app->StartFailed());
}

// On a busy disk each step of the start that reads or writes it takes long: the window thread keeps its event loop
// meanwhile, the database's opening shows its wait window once it has taken a while, the connection made on the
// worker serves the window thread afterwards, and a failure is told as before.
TEST_F(Startup, ASlowDiskHoldsNoStepOfTheStartOnTheWindowThread) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    constexpr const char* kOpening = "正在打开数据库，请稍候...";
    struct Row {
        const char* step;
        bool connects;
        const char* waitWindow; // the text of the wait window that showed; empty for none
    };
    // Each row slows one step. The two steps that come before the database is opened expect no
    // wait window, the others expect the opening text. The last row repeats "connect" with a
    // refusal: connectFailures is 1, so the fake sleeps, returns false, and the start has to end
    // with a message and no upgrade or login.
    const Row rows[] = {
        {"leftovers", true, ""},     {"resources", true, ""},     {"decrypt", true, kOpening},
        {"connect", true, kOpening}, {"upgrade", true, kOpening}, {"connect", false, kOpening},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.step) + (row.connects ? "" : ", refused"));
        // New services per row start the counters at zero. They are declared before the
        // application, so they are destroyed after it.
        FakeStartupServices services(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        services.slowSteps[row.step] = apptest::StallCheck::kHeavyStep;
        services.connectFailures = row.connects ? 0 : 1;
        CVELMApp app;
        app.SetServices(&services);
        ui::MessageBoxSeam messages;
        WaitWindowLook look;
        bool started = false;
        {
            // The inner block limits the stall check to InitInstance; the queries and the shutdown
            // further down are not measured.
            apptest::StallCheck stalls;
            started = app.InitInstance();
            EXPECT_TRUE(stalls.NoStall());
        }
        // An empty text means that the timer saw no wait window during the whole start.
        EXPECT_EQ(look.Text(), row.waitWindow);
        EXPECT_EQ(started, row.connects);
        EXPECT_EQ(services.leftoverSweeps, 1);
        if (row.connects) {
            EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;
            EXPECT_EQ(services.upgrades, 1);
            EXPECT_EQ(services.logins, 1);
            EXPECT_TRUE(app.m_fontDialog.has_value());
            EXPECT_EQ(app.m_pDataAccess, &app.m_adoDatabase);
            // The query runs on the window thread, over the connection the start has made. A newly
            // created database holds one row in as01, hence "1".
            EXPECT_EQ(app.m_adoDatabase.QueryValue("select count(*) from as01"), "1") << app.m_adoDatabase.m_strError;
        } else {
            ASSERT_EQ(messages.Shown().size(), 1u);
            // rfind with position 0 tests for a prefix: the message has to begin with this text,
            // and what follows it is left open.
            EXPECT_EQ(messages.Last().text.rfind("连接数据库失败！", 0), 0u) << messages.Last().text;
            EXPECT_TRUE(app.StartFailed());
            EXPECT_EQ(services.upgrades, 0);
            EXPECT_EQ(services.logins, 0);
            EXPECT_FALSE(app.m_adoDatabase.IsOpen());
        }
        app.ExitInstance();
    }
}

TEST_F(Startup, AnEmptySettingsFileGivesTheDefaults) {
    // Only VELM.ini is written and the settings store stays empty, so the values checked below are
    // the ones the start falls back to. The server name and user are filled in as well, although
    // this deployment opens a local file.
    WriteLocalAccessIni();
    MakeProgramDatabase();
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_app->m_iBJ1Save + m_app->m_iBJ2Save + m_app->m_iBJ3Save, 0);
    EXPECT_EQ(m_app->m_tagPageInfo.iLeftMargin2, 20);
    EXPECT_EQ(m_app->m_tagPageInfo.iTopMargin2, 13);
    EXPECT_EQ(m_app->m_tagPageInfo.iRightMargin2, 13);
    EXPECT_EQ(m_app->m_tagPageInfo.iBottomMargin2, 13);
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 0);
    EXPECT_EQ(m_app->m_tagYJCS.iGZLX, 5);
    EXPECT_EQ(m_app->m_tagYJCS.iQBCS, 2);
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, 7);
    EXPECT_EQ(m_app->m_strServerName, ".");
    EXPECT_EQ(m_app->m_strDBUserName, "sa");
    EXPECT_EQ(m_app->m_strDBPassword, "");
}

TEST_F(Startup, SettingsAreReadFromTheSettingsSection) {
    // The application type comes from VELM.ini, not from the settings store that the other values
    // of this test are written to.
    WriteLocalAccessIni("18");
    MakeProgramDatabase();
    sys::SettingsStore& s = m_services->settings;
    EXPECT_TRUE(s.WriteProfileInt("Settings", "m_iBJ3Save", 4));
    EXPECT_TRUE(s.WriteProfileInt("Settings", "m_tagPageInfo.iLeftMargin2", 25));
    // 257 is 256 + 1, so the bit for 256 is set and IsWarningKindOn(256) has to answer true below.
    EXPECT_TRUE(s.WriteProfileInt("Settings", "m_tagYJCS.YJCS", 257));
    EXPECT_TRUE(s.WriteProfileInt("Settings", "m_tagXTSZ.iJMXS", 3));
    EXPECT_TRUE(s.WriteProfileString("Settings", "m_strServerName", "db01"));
    // Stored enciphered and expected back in plain form. The Chinese characters show that text
    // outside ASCII survives the round trip.
    EXPECT_TRUE(s.WriteProfileString("Settings", "m_strDBPassword", Cipher("口令9")));
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_app->m_iAppType, 18);
    EXPECT_EQ(m_app->m_iBJ3Save, 4);
    EXPECT_EQ(m_app->m_tagPageInfo.iLeftMargin2, 25);
    EXPECT_TRUE(m_app->IsWarningKindOn(256));
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, 3);
    EXPECT_EQ(m_app->m_strServerName, "db01");
    EXPECT_EQ(m_app->m_strDBPassword, "口令9");
}

TEST_F(Startup, APlainStoredDatabasePasswordIsTakenAsItStands) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    // Written without Cipher: a value that is not cipher text has to come through unchanged, not
    // as an empty password.
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strDBPassword", "plain"));
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_app->m_strDBPassword, "plain");
}

TEST_F(Startup, DeploymentValuesAreCheckedInOrder) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        const char* message;
    };
    // The message names the first value that fails, in the order DbType, DbAccessType, AppUser. In
    // "all bad" each of the three is wrong and DbType is reported; in "access type" AppUser is
    // wrong too, but DbAccessType is reported. "wrong case" shows that the comparison minds upper
    // and lower case.
    const std::vector<Row> rows = {
        {"missing file", {}, "DbType被改动！"},
        {"wrong case",
         {{"DbType", "access"}, {"DbAccessType", "DbConnector"}, {"AppUser", "AdminUser"}},
         "DbType被改动！"},
        {"all bad", {{"DbType", "Oracle"}, {"DbAccessType", "x"}, {"AppUser", "x"}}, "DbType被改动！"},
        {"access type", {{"DbType", "Access"}, {"DbAccessType", "DbFile"}, {"AppUser", "x"}}, "DbAccessType被改动！"},
        {"user kind", {{"DbType", "SQLServer"}, {"DbAccessType", "DbSocket"}, {"AppUser", "Admin"}}, "AppUser被改动！"},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(P("program/VELM.ini"));
        // An empty list stands for no file at all, not for a file that holds just the section
        // line.
        if (!row.values.empty()) {
            WriteIni(row.values);
        }
        CVELMApp app;
        app.SetServices(m_services.get());
        ui::MessageBoxSeam messages;
        EXPECT_FALSE(app.InitInstance()) << row.name;
        EXPECT_TRUE(app.StartFailed()) << row.name;
        ASSERT_EQ(messages.Shown().size(), 1u) << row.name;
        EXPECT_EQ(messages.Last().text, row.message) << row.name;
        EXPECT_EQ(messages.Last().title, "提示");
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
        app.ExitInstance();
    }
    // The rows share m_services, so these two checks cover them together: no refused deployment
    // got as far as a connection or a login.
    EXPECT_TRUE(m_services->connects.empty());
    EXPECT_EQ(m_services->logins, 0);
}

TEST_F(Startup, ValuesWrittenWithEitherBase64AlphabetReadTheSame) {
    for (char end : {CBase64Codec::kUnderscoreEnd, CBase64Codec::kSlashEnd}) {
        // "abc" is not a number, and the application type is expected to read as 0, without a
        // message.
        WriteIni({{"AppType", "abc"}, {"DbType", "SQLServer"}, {"DbAccessType", "DbSocket"}, {"AppUser", "DataSBUser"}},
                 end);
        CVELMApp app;
        FakeStartupServices services(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        // Cancelling the login ends the start after the deployment flags have been set, which is
        // all this test reads.
        services.loginAnswer = ui::IDCANCEL;
        CAdoDatabase channel;
        // This deployment works over the network channel; with none, the start would show a
        // failure message and break the check for silence.
        services.socketChannel = &channel;
        app.SetServices(&services);
        ui::MessageBoxSeam messages;
        app.InitInstance();
        EXPECT_TRUE(messages.Shown().empty()) << end << ": " << messages.Last().text;
        EXPECT_EQ(app.m_iAppType, 0) << end;
        EXPECT_EQ(app.m_bSQLServer, 1) << end;
        EXPECT_EQ(app.m_bSocketMode, 1) << end;
        EXPECT_EQ(app.m_bReportClient, 1) << end;
        // services and channel are declared after app and so destroyed before it; the application
        // is closed while both still exist.
        app.ExitInstance();
    }
}

TEST_F(Startup, AMissingResourceModuleEndsBeforeAnythingElseIsRead) {
    m_services->resourceModuleThere = false;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "资源加载失败！");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    // The dialog font is not set yet, which shows that the start stopped at the resources.
    EXPECT_FALSE(m_app->m_fontDialog.has_value());
    EXPECT_TRUE(m_app->StartFailed());
}

TEST_F(Startup, ASecondInstanceEndsQuietly) {
    m_services->anotherInstanceRuns = true;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_TRUE(messages.Shown().empty());
    // The instance check comes before the resources are loaded, so a second start costs next to
    // nothing.
    EXPECT_EQ(m_services->resourceLoads, 0);
    // Giving way to a running instance ends the start but does not count as a failure.
    EXPECT_FALSE(m_app->StartFailed());
    m_app->ExitInstance();
    // The instance was never acquired, so closing must not release it: that would be giving up
    // something the other instance holds.
    EXPECT_EQ(m_services->instanceReleases, 0);
}

TEST_F(Startup, ALaterStartBringsTheRunningWindowForward) {
    // Works on an application whose InitInstance has not run; the services set in SetUp are
    // enough.
    m_app->ActivateRunningInstance();
    EXPECT_EQ(m_services->raises, 1);
}

// Without a working folder nothing could be saved: the start ends there, saying which folder and why.
TEST_F(Startup, ATemporaryFolderThatCannotBeMadeEndsTheStartWithTheReason) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    // A plain file named tmp stands where the parent of tmp/VELM has to be, so the folder cannot
    // be created. This works because SetUp leaves tmp out. The message has to name tmp, the part
    // in the way, not the full path.
    std::ofstream(P("tmp"), std::ios::binary) << "a file where the folder should be";
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_TRUE(m_app->StartFailed());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "临时目录创建失败\r\n错误原因：" + P("tmp") + "不是文件夹");
    EXPECT_EQ(messages.Last().title, "VELM");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(m_services->logins, 0);
    // Whether or not the database was opened before the folder failed, it must not be left open.
    EXPECT_FALSE(m_app->m_adoDatabase.IsOpen());
}

TEST_F(Startup, TheTemporaryFolderIsMadePrivate) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    ASSERT_TRUE(m_app->InitInstance());
    struct stat info {};
    ASSERT_EQ(stat(P("tmp/VELM").c_str(), &info), 0);
    // The mask 0077 keeps the rights of group and others. A mode of 0700 gives 0 and passes, while
    // 0755 would give 0055 and fail.
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(Startup, ADatabaseThatCannotBeOpenedEndsTheStart) {
    WriteLocalAccessIni();
    // The fake refuses before it calls Connect on the database object, so no error text arises and
    // the message ends after the file name.
    m_services->connectFailures = 1;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    ASSERT_EQ(messages.Shown().size(), 1u);
    // The file is named, beside the cause the database gave (none from this stand-in).
    EXPECT_EQ(messages.Last().text, "连接数据库失败！\r\n文件：" + P("program/data/TORVANData.db"));
    EXPECT_EQ(m_services->upgrades, 0);
    EXPECT_EQ(m_services->logins, 0);
    EXPECT_FALSE(m_app->m_adoDatabase.IsOpen());
}

TEST_F(Startup, ADatabaseThatCannotBeWrittenIsToldAtTheStartAndTheStartGoesOn) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    m_services->afterConnect = {"PRAGMA query_only=1"};
    ui::MessageBoxSeam messages;
    EXPECT_TRUE(m_app->InitInstance());
    // Must be an ASSERT, since front() on an empty list is undefined. The first message is
    // examined because others may follow as the start goes on.
    ASSERT_FALSE(messages.Shown().empty());
    const ui::ShownMessage& shown = messages.Shown().front();
    EXPECT_EQ(shown.text, "数据库文件“" + P("program/data/TORVANData.db") +
                              "”不能写入，所做的修改将不能保存！\r\n数据库文件是只读的，不能写入（请检查数据库文件及其"
                              "所在文件夹的写权限，或磁盘是否只读）。");
    EXPECT_EQ(shown.Icon(), ui::MB_ICONWARNING);
    EXPECT_EQ(m_services->logins, 1);
}

TEST_F(Startup, UpgradeErrorsAreShownAndTheStartGoesOn) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    // A text that is not empty reports a failed upgrade. It appears behind the heading and a line
    // break, and the login still follows.
    m_services->upgradeErrors = "错误原因:表AD09";
    ui::MessageBoxSeam messages;
    EXPECT_TRUE(m_app->InitInstance());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "更新表结构失败！\r\n错误原因:表AD09");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(m_services->logins, 1);
}

TEST_F(Startup, SqlServerUsesTheStoredSettingsAndFallsBackToTheSettingsDialog) {
    WriteIni({{"AppType", "0"}, {"DbType", "SQLServer"}, {"DbAccessType", "DbConnector"}, {"AppUser", "AdminUser"}});
    // The "server" is a SQLite file with the empty system database, which the fake opens in place
    // of a real one.
    m_services->sqlServerStandIn = P("server.db");
    MakeDatabase(m_services->sqlServerStandIn);
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strServerName", "sql01"));
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strDBUserName", "velm"));
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strDBPassword", Cipher("wrong")));
    // The first attempt, with the stored settings, is refused. The settings dialog then answers OK
    // and connects the application's database itself, so connects keeps a single entry although
    // the start succeeds.
    m_services->connectFailures = 1;
    m_services->dbSettingsAnswer = ui::IDOK;
    ui::MessageBoxSeam messages;
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_EQ(m_services->connects.size(), 1u);
    EXPECT_EQ(m_services->connects[0].kind, kDbSqlServer);
    EXPECT_EQ(m_services->connects[0].source, "sql01");
    EXPECT_EQ(m_services->connects[0].catalog, "TORVANData");
    EXPECT_EQ(m_services->connects[0].user, "velm");
    EXPECT_EQ(m_services->connects[0].password, "wrong");
    // The data-file cipher applies to local files; a server database has nothing to decrypt.
    EXPECT_TRUE(m_services->decrypted.empty());
    EXPECT_EQ(m_services->dbSettingsRuns, 1);
    EXPECT_EQ(m_services->upgrades, 1);
    EXPECT_EQ(m_services->logins, 1);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Startup, SqlServerSettingsCancelledEndsQuietly) {
    WriteIni({{"AppType", "0"}, {"DbType", "SQLServer"}, {"DbAccessType", "DbConnector"}, {"AppUser", "AdminUser"}});
    // dbSettingsAnswer keeps its default, Cancel. The user has already seen the dialog and closed
    // it, so no message follows, unlike a refused local file.
    m_services->connectFailures = 1;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_services->dbSettingsRuns, 1);
    EXPECT_EQ(m_services->upgrades, 0);
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Startup, ACancelledLoginEndsWithoutAMainWindow) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    m_services->loginAnswer = ui::IDCANCEL;
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_services->mainWindows, 0);
    // A cancelled login is the user's choice: InitInstance returns false, yet the start does not
    // count as failed.
    EXPECT_FALSE(m_app->StartFailed());
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Startup, AnAdministratorsArgumentGoesToTheMainWindowAsADocument) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    // The option in front must be passed over. The second argument reaches the main window still
    // in coded form, and its address is not stored, because only a reporting client reads it as a
    // service address.
    m_services->arguments = {"-style", AddressArgument("10.0.0.9|9000")};
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_services->openedDocument, m_services->arguments[1]);
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strSocketIP"));
}

TEST_F(Startup, NetworkModeAsksForAnAddressWhenNoneIsStoredAndUsesTheChannel) {
    WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
    // An entry that exists but is empty differs from a missing one: empty makes the start ask for
    // an address, while a missing entry gives the default 127.0.0.1.
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", ""));
    CAdoDatabase channel;
    m_services->socketChannel = &channel;
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_services->serverConfigRuns, 1);
    EXPECT_EQ(m_app->m_strSocketIP, "10.1.2.3");
    // The dialog set just the address, so 8001 is the port the start falls back to.
    EXPECT_EQ(m_app->m_iSocketPort, 8001);
    EXPECT_EQ(m_app->m_pDataAccess, &channel);
    EXPECT_EQ(m_services->dataAccessAtLogin, &channel);
    EXPECT_EQ(m_services->upgrades, 0);
    // In network mode the data comes through the channel: no database is opened from here, and no
    // schema is upgraded.
    EXPECT_TRUE(m_services->connects.empty());
}

TEST_F(Startup, NetworkModeUsesTheStoredOrDefaultAddress) {
    WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
    CAdoDatabase channel;
    m_services->socketChannel = &channel;
    // No address entry has been written, so the default applies and the configuration dialog stays
    // closed.
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(m_services->serverConfigRuns, 0);
    EXPECT_EQ(m_app->m_strSocketIP, "127.0.0.1");
    EXPECT_EQ(m_app->m_iSocketPort, 8001);
}

TEST_F(Startup, NetworkModeWithoutAChannelEnds) {
    // socketChannel is left null, which the start has to treat as a failed channel and end before
    // the login.
    WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
    ui::MessageBoxSeam messages;
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(messages.Last().text, "创建网络连接失败！");
    EXPECT_EQ(m_services->logins, 0);
}

TEST_F(Startup, AReportingClientTakesAConfirmedAddressFromItsArgument) {
    struct Row {
        const char* name;
        std::string argument;
        int answer;
        bool asked;
        std::string host;
        int port;
    };
    const std::vector<Row> rows = {
        {"confirmed", AddressArgument("192.168.1.20|9000"), ui::IDYES, true, "192.168.1.20", 9000},
        {"declined", AddressArgument("192.168.1.20|9000"), ui::IDNO, true, "", 0},
        {"one piece", AddressArgument("192.168.1.20"), ui::IDYES, false, "", 0},
        {"three pieces", AddressArgument("a|9000|x"), ui::IDYES, false, "", 0},
        {"no port", AddressArgument("host.example|port"), ui::IDYES, false, "", 0},
        {"bad host", AddressArgument("a b;rm|9000"), ui::IDYES, false, "", 0},
        {"same as stored", AddressArgument("127.0.0.1|8001"), ui::IDYES, false, "", 0},
    };
    WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "DataSBUser"}});
    for (const Row& row : rows) {
        // Each row has its own settings file; otherwise the address confirmed in the first row
        // would still be stored for the next ones.
        FakeStartupServices services(P("program/"), P("settings/" + std::string(row.name) + ".conf"), P("tmp/VELM/"));
        CAdoDatabase channel;
        services.socketChannel = &channel;
        services.arguments = {row.argument};
        CVELMApp app;
        app.SetServices(&services);
        ui::MessageBoxSeam messages;
        messages.QueueAnswer(row.answer);
        ASSERT_TRUE(app.InitInstance()) << row.name;
        EXPECT_EQ(messages.Shown().size(), row.asked ? 1u : 0u) << row.name;
        if (row.asked) {
            EXPECT_EQ(messages.Last().Buttons(), ui::MB_YESNO) << row.name;
        }
        EXPECT_EQ(services.settings.GetProfileString("Settings", "m_strSocketIP"), row.host) << row.name;
        EXPECT_EQ(services.settings.GetProfileInt("Settings", "m_iSocketPort", 0), row.port) << row.name;
        // The address in use is the confirmed one, or the default when the argument was declined
        // or ignored.
        EXPECT_EQ(app.m_strSocketIP, row.host.empty() ? "127.0.0.1" : row.host) << row.name;
        // For a reporting client the argument is an address and must not be opened as a document,
        // whether it was accepted or not.
        EXPECT_EQ(services.openedDocument, "") << row.name;
        app.ExitInstance();
    }
}

TEST_F(Startup, SecretsMayBeReplacedFromTheSettings) {
    WriteLocalAccessIni();
    MakeProgramDatabase();
    // The entry has to be stored before the start, which takes the replacement from the "Secrets"
    // section and connects with it.
    EXPECT_TRUE(m_services->settings.WriteProfileString("Secrets", "DatabasePassword", "otherpw"));
    ASSERT_TRUE(m_app->InitInstance());
    // The replacement is held outside the application object, so it would carry over to later
    // tests in this process. It is cleared ahead of the next ASSERT, which could leave the test
    // early.
    crypto::ClearSecretOverride(crypto::Secret::DatabasePassword);
    ASSERT_EQ(m_services->connects.size(), 1u);
    EXPECT_EQ(m_services->connects[0].password, "otherpw");
}

TEST(ServiceAddress, ShapesOfHostsAndPorts) {
    EXPECT_TRUE(shell::IsHostShape("db-01.example.cn"));
    EXPECT_TRUE(shell::IsHostShape("10.0.0.1"));
    EXPECT_TRUE(shell::IsHostShape("fe80::1"));
    EXPECT_FALSE(shell::IsHostShape(""));
    // Refused for the leading hyphen; the next one for the empty part between its two dots.
    EXPECT_FALSE(shell::IsHostShape("-bad.example"));
    EXPECT_FALSE(shell::IsHostShape("a..b"));
    EXPECT_FALSE(shell::IsHostShape("host name"));
    // A name made up only of numbers has to be a complete IPv4 address: 300 exceeds 255, and
    // "10.0.1" has three parts, not four. A part that merely begins with a digit, as two lines
    // further on, is still a host name.
    EXPECT_FALSE(shell::IsHostShape("300.1.1.1"));
    EXPECT_FALSE(shell::IsHostShape("10.0.1"));
    EXPECT_TRUE(shell::IsHostShape("255.255.255.0"));
    EXPECT_TRUE(shell::IsHostShape("3com.example"));
    // Ports run from 1 to 65535: 0 and 65536 lie just outside and give no address, while 65535 is
    // accepted.
    EXPECT_FALSE(shell::ParseServiceAddressArgument(AddressArgument("h|0")).has_value());
    EXPECT_FALSE(shell::ParseServiceAddressArgument(AddressArgument("h|65536")).has_value());
    const auto address = shell::ParseServiceAddressArgument(AddressArgument("h|65535"));
    // An ASSERT, because reading through an empty optional on the next lines would be undefined.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->host, "h");
    EXPECT_EQ(address->port, 65535);
}
