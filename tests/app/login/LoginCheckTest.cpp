/*
 * Exercises the login against a freshly made database: system users are looked up in AS01, or
 * reporting units in AD01 when m_bReportClient is set. A login writes its result into the
 * application object (name, password, rights, templates, unit id), so tests read those fields back
 * after login::CheckLogin returns. The typed name goes to the settings store, even when the login
 * is refused. Two small CDataAccess wrappers stand between the login and the database, one to
 * record statements and one to refuse changes; they take effect only once m_pDataAccess points at
 * them.
 */
#include "../shell/ShellTestSupport.h"

#include "admin/UserLogin.h"
#include "app/login/LoginCheck.h"
#include "tests/app/StallCheck.h"

#include <thread>

// A database of the system with a few users and two reporting units, opened as the active database.
class LoginCheck : public ShellTest {
protected:
    // The rows are written through a connection of their own before the application connects. No
    // row for admin is inserted here, though the tests log in with it: it has to come from
    // MakeDatabase. Each user covers one case: a list of templates, a quote in the name, NULL
    // rights, an enciphered unit password and one stored as plain text. Cipher's result is spliced
    // into the literals without doubling, so it must hold no single quote.
    void SetUp() override {
        ShellTest::SetUp();
        const std::string path = P("login.db");
        MakeDatabase(path);
        CAdoDatabase db;
        ASSERT_TRUE(
            Run(db, path,
                {
                    "insert into AS01 (YHM,YHMM,QX,MBQX) values ('张三','" + Cipher("zs") + "',6,'T1,T2')",
                    "insert into AS01 (YHM,YHMM,QX,MBQX) values ('o''brien','" + Cipher("o'pw") + "',1,'所有模板')",
                    "insert into AS01 (YHM,YHMM,QX,MBQX) values ('odd','" + Cipher("odd") + "',NULL,'')",
                    "insert into AD01 (ID,MC,LX,YHM,YHMM) values ('U1','一分局',0,'unit1','" + Cipher("u1pw") + "')",
                    "insert into AD01 (ID,MC,LX,YHM,YHMM) values ('U2','二分局',0,'unit2','Plain2')",
                }))
            << db.m_strError;
        ASSERT_TRUE(m_app->m_adoDatabase.Connect(kDbAccessOdbc, path, "", "Admin",
                                                 crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
        // Tests that swap in a wrapper or null replace this pointer, while m_adoDatabase stays the
        // way to look at the rows directly.
        m_app->m_pDataAccess = &m_app->m_adoDatabase;
    }

    std::string Remembered() const { return m_services->settings.GetProfileString("Settings", "m_strUserName"); }
};

TEST_F(LoginCheck, TheInitialAdministratorLogsIn) {
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", schema::kAdminInitialPassword), "");
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
    // The typed text is kept for the session, not its cipher text.
    EXPECT_EQ(m_app->m_strLoginPassword, "1");
    EXPECT_TRUE(m_app->HasRight(1));
    EXPECT_EQ(Remembered(), "admin");
}

TEST_F(LoginCheck, AUserGetsHisRightsAndTemplates) {
    EXPECT_EQ(login::CheckLogin(*m_app, "张三", "zs"), "");
    EXPECT_EQ(m_app->m_strLoginUser, "张三");
    EXPECT_EQ(m_app->m_iRights, 6);
    // The stored 'T1,T2' is split at the comma into two entries.
    EXPECT_EQ(m_app->m_arrTemplateRights, (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(m_app->m_strReportUnitId, "");
}

TEST_F(LoginCheck, RightsThatAreNotANumberAreNone) {
    EXPECT_EQ(login::CheckLogin(*m_app, "odd", "odd"), "");
    // QX is NULL in this row: the login still succeeds, but with rights 0.
    EXPECT_EQ(m_app->m_iRights, 0);
    EXPECT_FALSE(m_app->HasRight(1));
}

TEST_F(LoginCheck, AQuoteInTheNameOrPasswordStaysInsideTheLiteral) {
    EXPECT_EQ(login::CheckLogin(*m_app, "o'brien", "o'pw"), "");
    EXPECT_EQ(m_app->m_strLoginUser, "o'brien");
    EXPECT_EQ(m_app->m_arrTemplateRights, std::vector<std::string>{"所有模板"});
    // The whole typed text counts as one name, which no row has, so the answer is the ordinary
    // refusal.
    EXPECT_EQ(login::CheckLogin(*m_app, "x' or '1'='1", "x' or '1'='1"), login::kWrongLogin);
    EXPECT_EQ(login::CheckLogin(*m_app, "admin'--", "anything"), login::kWrongLogin);
    EXPECT_EQ(Remembered(), "admin'--");
}

TEST_F(LoginCheck, AFailedAttemptChangesOnlyTheRememberedName) {
    // A successful login first, so that there is a session the refused attempt could spoil.
    ASSERT_EQ(login::CheckLogin(*m_app, "张三", "zs"), "");
    // The wording is spelled out here instead of using kWrongLogin, so a changed message shows up
    // in this test.
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", "wrong"), "用户名或密码错误，请重新输入！");
    EXPECT_EQ(m_app->m_strLoginUser, "张三");
    EXPECT_EQ(m_app->m_strLoginPassword, "zs");
    EXPECT_EQ(m_app->m_iRights, 6);
    EXPECT_EQ(Remembered(), "admin");
}

// The remembered name waits for the disk (a second and more when it is busy), and the login window keeps its events.
TEST_F(LoginCheck, TheRememberedNameWaitsForTheDiskOnAWorker) {
    // The seam makes a settings write take as long as a heavy step; on the thread that runs the
    // events this would be recorded as a stall.
    sys::SettingsStore::SetBeforeWriteSeam([] { std::this_thread::sleep_for(apptest::StallCheck::kHeavyStep); });
    std::string answer;
    std::vector<std::string> stalls;
    {
        apptest::StallCheck check;
        answer = login::CheckLogin(*m_app, "张三", "zs");
        stalls = check.OwnStalls();
    }
    // The seam is static and would slow the settings writes of later tests if it stayed set.
    sys::SettingsStore::SetBeforeWriteSeam({});
    EXPECT_EQ(stalls, std::vector<std::string>{});
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Remembered(), "张三");
}

TEST_F(LoginCheck, AStoredCipherTextTypedAsItStandsIsNoPassword) {
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", Cipher("1")), login::kWrongLogin);
    EXPECT_FALSE(admin::IsAdminPassword(m_app->m_adoDatabase, Cipher("1")));
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_app->m_adoDatabase, Cipher("1")));
}

// Refusal has to come from an exact comparison after the row is fetched, since the statement's own
// comparison ignores case.
TEST_F(LoginCheck, PasswordsCompareExactly) {
    // The database compares texts without regard to case; a stored password differing only in case from
    // the typed one's cipher text is found by the statement and still refused.
    std::string otherCase = Cipher("pw");
    // Swaps the case of each letter. The cipher text must contain at least one letter, otherwise
    // the stored value would equal the real one and the login would rightly succeed.
    for (char& c : otherCase) {
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    }
    ASSERT_TRUE(m_app->m_adoDatabase.Execute("insert into AS01 (YHM,YHMM,QX) values ('case','" + otherCase + "',1)"));
    // Proves that the database does match the row despite the different case; without this, the
    // refusal below could merely mean that no row was found.
    ASSERT_EQ(
        m_app->m_adoDatabase.QueryValue("select count(*) from as01 where yhm='CASE' and yhmm='" + Cipher("pw") + "'"),
        "1");
    EXPECT_EQ(login::CheckLogin(*m_app, "case", "pw"), login::kWrongLogin);
    EXPECT_EQ(login::CheckLogin(*m_app, "张三", "ZS"), login::kWrongLogin);
}

// Covers both ways of having no database: no access object at all, and one whose connection is
// closed. Both give the ordinary refusal instead of an error text.
TEST_F(LoginCheck, WithoutADatabaseTheLoginFails) {
    m_app->m_pDataAccess = nullptr;
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", "1"), login::kWrongLogin);
    m_app->m_adoDatabase.Close();
    m_app->m_pDataAccess = &m_app->m_adoDatabase;
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", "1"), login::kWrongLogin);
}

// With m_bReportClient set, the name is sought among the units. The unit's row is given no rights
// or templates: the rights become 63, and the template list keeps what it held before.
TEST_F(LoginCheck, AReportingUnitLogsInWithItsEncipheredPassword) {
    m_app->m_bReportClient = 1;
    m_app->m_arrTemplateRights = {"kept"};
    EXPECT_EQ(login::CheckLogin(*m_app, "unit1", "u1pw"), "");
    EXPECT_EQ(m_app->m_strLoginUser, "unit1");
    EXPECT_EQ(m_app->m_strReportUnitId, "U1");
    EXPECT_EQ(m_app->m_iRights, 63);
    EXPECT_EQ(m_app->m_arrTemplateRights, std::vector<std::string>{"kept"});
    EXPECT_EQ(login::CheckLogin(*m_app, "unit1", "wrong"), login::kWrongLogin);
    // The cipher text itself is no password.
    EXPECT_EQ(login::CheckLogin(*m_app, "unit1", Cipher("u1pw")), login::kWrongLogin);
    // A system user is not a unit.
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", "1"), login::kWrongLogin);
}

// The order matters: the first attempt differs only in case and must not convert anything, the
// second matches the plain text and replaces it with its cipher text, and the third succeeds
// against the converted row.
TEST_F(LoginCheck, ALegacyPlainUnitPasswordIsAcceptedOnceAndEnciphered) {
    m_app->m_bReportClient = 1;
    EXPECT_EQ(login::CheckLogin(*m_app, "unit2", "plain2"), login::kWrongLogin);
    EXPECT_EQ(login::CheckLogin(*m_app, "unit2", "Plain2"), "");
    EXPECT_EQ(m_app->m_strReportUnitId, "U2");
    EXPECT_EQ(m_app->m_adoDatabase.QueryValue("select yhmm from ad01 where id='U2'"), Cipher("Plain2"));
    EXPECT_EQ(login::CheckLogin(*m_app, "unit2", "Plain2"), "");
}

// The active database as network mode has it: every statement is text that travels to the data service.
class RecordingDatabase : public CDataAccess {
public:
    // Keeps only a reference, so the database must outlive the wrapper.
    explicit RecordingDatabase(CAdoDatabase& db) : m_db(db) {}

protected:
    // The statement is noted before it runs, so one that fails is recorded too.
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        statements.push_back(sql);
        return m_db.OpenRecordset(sql, rs);
    }
    [[nodiscard]] bool DoExecute(std::string sql) override {
        statements.push_back(sql);
        return m_db.Execute(sql);
    }

public:
    std::vector<std::string> statements;

private:
    CAdoDatabase& m_db;
};

// The unit2 login also converts its stored password, so the changing statement is checked along
// with the queries.
TEST_F(LoginCheck, ATypedPasswordNeverGoesIntoAStatement) {
    RecordingDatabase recording(m_app->m_adoDatabase);
    m_app->m_pDataAccess = &recording;
    m_app->m_bReportClient = 1;
    EXPECT_EQ(login::CheckLogin(*m_app, "unit2", "Plain2"), ""); // the legacy plain password, compared here
    EXPECT_EQ(login::CheckLogin(*m_app, "unit1", "Typed-Wrong"), login::kWrongLogin);
    m_app->m_bReportClient = 0;
    EXPECT_EQ(login::CheckLogin(*m_app, "张三", "zs"), "");
    // An empty record would let the loop below pass without checking anything.
    ASSERT_FALSE(recording.statements.empty());
    for (const std::string& sql : recording.statements) {
        // The short password is searched for with its quotes, because the bare letters zs could
        // turn up inside other text such as a cipher text.
        for (const char* typed : {"Plain2", "Typed-Wrong", "'zs'"}) {
            EXPECT_EQ(sql.find(typed), std::string::npos) << sql;
        }
    }
}

// The program's database, with every change refused.
class RefusingChanges : public CDataAccess {
public:
    explicit RefusingChanges(CDataAccess& db) : m_db(db) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return m_db.OpenRecordset(sql, rs);
    }
    // Leaves the reason in m_strError, where the login picks it up as its answer. Reading still
    // works, so a login gets as far as its first change.
    [[nodiscard]] bool DoExecute(std::string) override {
        m_strError = "错误原因:磁盘已满";
        return false;
    }

private:
    CDataAccess& m_db;
};

// A right password is not enough when its conversion cannot be stored: the caller gets the
// database's reason, not kWrongLogin, and the session and the row stay as they were.
TEST_F(LoginCheck, ALegacyPlainUnitPasswordThatCannotBeEncipheredRefusesTheLogin) {
    m_app->m_bReportClient = 1;
    const std::string user = m_app->m_strLoginUser;
    RefusingChanges refusing(m_app->m_adoDatabase);
    m_app->m_pDataAccess = &refusing;
    EXPECT_EQ(login::CheckLogin(*m_app, "unit2", "Plain2"), "错误原因:磁盘已满");
    EXPECT_EQ(m_app->m_strLoginUser, user) << "nobody logged in";
    EXPECT_EQ(m_app->m_strReportUnitId, "");
    EXPECT_EQ(login::CheckLogin(*m_app, "unit1", "u1pw"), "") << "an enciphered password needs no change";
    m_app->m_pDataAccess = &m_app->m_adoDatabase;
    EXPECT_EQ(m_app->m_adoDatabase.QueryValue("select yhmm from ad01 where id='U2'"), "Plain2");
}

// Both checks take the typed password, not its cipher text, and the quoted text is compared as a
// password like any other.
TEST_F(LoginCheck, AdministratorAndOfflinePasswords) {
    EXPECT_TRUE(admin::IsAdminPassword(m_app->m_adoDatabase, "1"));
    EXPECT_FALSE(admin::IsAdminPassword(m_app->m_adoDatabase, "2"));
    EXPECT_TRUE(admin::IsOfflineFilePassword(m_app->m_adoDatabase, "1"));
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_app->m_adoDatabase, "1' or '1'='1"));
    // Two rows of "admin" with one password pass the administrator check but not the offline one.
    ASSERT_TRUE(
        m_app->m_adoDatabase.Execute("insert into AS01 (YHM,YHMM,QX) values ('admin','" + Cipher("1") + "',0)"));
    EXPECT_TRUE(admin::IsAdminPassword(m_app->m_adoDatabase, "1"));
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_app->m_adoDatabase, "1"));
}
