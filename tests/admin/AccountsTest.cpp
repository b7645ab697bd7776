// Users, password changes and report rights.
#include "admin/PasswordChange.h"
#include "admin/ReportRights.h"
#include "admin/UserAccounts.h"
#include "tests/admin/AdminTestSupport.h"

namespace {

// Tests compare stored text with a freshly computed cipher, which works only because the same
// password and key give the same cipher each time. When encryption yields nothing, the "?" stands
// in, so an expectation fails on a visible mismatch.
std::string Cipher(const std::string& password) {
    return Encrypt_TextEncrypt(password, crypto::BuiltInSecret(crypto::Secret::TextKey)).value_or("?");
}

// Each test starts from its own new system database, made in the base SetUp and open as m_db, so
// users added in one test are not seen in another. The database already has the user admin.
class Accounts : public admintest::AdminTest {
protected:
    admin::UserOutcome Save(bool modify, const std::string& name, const std::string& password, bool edit = true,
                            const std::string& templates = "T1") {
        // The fields are filled by position, and name and password are both strings, so swapping
        // them would still compile. The full name is the same for every user saved here.
        return admin::SaveUser(m_db, {modify, name, password, "全名", edit, templates});
    }
    std::string Stored(const std::string& name) {
        // The name is quoted by the helper because a test user has an apostrophe in the name.
        return m_db.QueryValue("select yhmm from as01 where yhm=" + SqlQuoteText(name));
    }
};

TEST_F(Accounts, NewUserIsStoredWithACipherAndListedWithoutAdmin) {
    ASSERT_TRUE(Save(false, "zhang'san", "pw'1").Saved());
    EXPECT_EQ(Stored("zhang'san"), Cipher("pw'1"));
    // Edit right and templates are read as one joined value: edit true gives 1 and the default
    // templates give T1, hence "1/T1".
    EXPECT_EQ(m_db.QueryValue("select qx||'/'||mbqx from as01 where yhm='zhang''san'"), "1/T1");
    ASSERT_TRUE(Save(false, "li", "x", false, "所有模板").Saved());
    std::vector<admin::UserRecord> users;
    ASSERT_TRUE(admin::ListUsers(m_db, users));
    // The table holds three rows by now, admin and the two saved users; the list returns two of
    // them.
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "zhang'san");
    EXPECT_TRUE(users[0].MayEditArchives());
    EXPECT_FALSE(users[1].MayEditArchives());
    EXPECT_EQ(users[1].templates, std::vector<std::string>{"所有模板"});
}

TEST_F(Accounts, RefusalsOfTheEditor) {
    const struct {
        const char* name;
        bool modify;
        const char* user;
        const char* password;
        std::string message;
    } cases[] = {
        {"empty name", false, "", "pw", admin::kEmptyNameOrPassword},
        {"new user without password", false, "wang", "", admin::kEmptyNameOrPassword},
        {"admin exists", false, "admin", "pw", "\"admin\"已经存在，请重新输入用户名！"},
        {"names compare without case", false, "ADMIN", "pw", "\"ADMIN\"已经存在，请重新输入用户名！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Save(c.modify, c.user, c.password).message, c.message);
    }
    // A name twice in the table is refused as well (any count of one or more).
    Exec(m_db, "insert into as01 (yhm) values ('twice')");
    Exec(m_db, "insert into as01 (yhm) values ('twice')");
    EXPECT_EQ(Save(false, "twice", "pw").message, "\"twice\"已经存在，请重新输入用户名！");
    // A typed cipher text would be stored as it stands and match itself: nothing is stored.
    const admin::UserOutcome cipher = Save(false, "wang", Cipher("secret"));
    EXPECT_EQ(cipher.message, admin::kPasswordNotEnciphered);
    EXPECT_EQ(m_db.QueryValue("select count(*) from as01 where yhm='wang'"), "0");
}

TEST_F(Accounts, ModifyKeepsThePasswordUnlessANewOneIsTyped) {
    ASSERT_TRUE(Save(false, "zhao", "first").Saved());
    admin::UserRecord user;
    ASSERT_TRUE(admin::LoadUser(m_db, "zhao", user));
    EXPECT_EQ(user.fullName, "全名");
    // An empty password is accepted here because modify is true, while the same input for a new
    // user is refused. The edit right still changes from 1 to 0, so the save is carried out and
    // only the cipher stays.
    ASSERT_TRUE(Save(true, "zhao", "", false, "").Saved());
    EXPECT_EQ(Stored("zhao"), Cipher("first"));
    EXPECT_EQ(m_db.QueryValue("select qx from as01 where yhm='zhao'"), "0");
    ASSERT_TRUE(Save(true, "zhao", "second").Saved());
    EXPECT_EQ(Stored("zhao"), Cipher("second"));
}

TEST_F(Accounts, LibraryMissingStoresNothing) {
    // SetUp had pointed to a working library; with a folder that does not exist no cipher can be
    // made. The save must then refuse with the same message as for a typed cipher, and not store
    // the password as typed. TearDown resets the folder.
    crypto::SetEncryptLibraryFolder(m_dir.File("nowhere"));
    EXPECT_EQ(Save(false, "zhou", "pw").message, admin::kPasswordNotEnciphered);
    EXPECT_EQ(m_db.QueryValue("select count(*) from as01 where yhm='zhou'"), "0");
}

TEST_F(Accounts, DeleteAndItsFailure) {
    ASSERT_TRUE(Save(false, "wu", "pw").Saved());
    std::string error;
    ASSERT_TRUE(admin::DeleteUser(m_db, "wu", error));
    EXPECT_EQ(m_db.QueryValue("select count(*) from as01 where yhm='wu'"), "0");
    // The trigger aborts every delete on the table, so it can be created only after the successful
    // delete above. Its text "kept" must reach the caller through error.
    Exec(m_db, "create trigger keep before delete on as01 begin select raise(abort,'kept'); end");
    EXPECT_FALSE(admin::DeleteUser(m_db, "admin", error));
    EXPECT_NE(error.find("kept"), std::string::npos) << error;
}

TEST_F(Accounts, TemplateRightsOfTheList) {
    // The second argument is the number of templates there are: 2 chosen of 2 becomes the word for
    // all, 2 of 3 is a comma list. None of 0 also has equal counts, yet must give an empty text
    // and not the word for all.
    EXPECT_EQ(admin::TemplateRightsText({"A", "B"}, 2), "所有模板");
    EXPECT_EQ(admin::TemplateRightsText({"A", "B"}, 3), "A,B");
    EXPECT_EQ(admin::TemplateRightsText({}, 0), "");
}

TEST_F(Accounts, PasswordChangeOfASystemUser) {
    // The cipher is written straight into the table, so the starting password does not depend on
    // the code under test.
    Exec(m_db, "update as01 set yhmm=" + SqlQuoteText(Cipher("old")) + " where yhm='admin'");
    // Each change holds user, old password, new password, confirmation and whether the user is a
    // reporting unit. "New" against "new" and "OLD" against "old" show that passwords, unlike user
    // names, are compared with case.
    const struct {
        const char* name;
        admin::PasswordChange change;
        std::string message;
    } refusals[] = {
        {"both empty", {"admin", "old", "", "", false}, admin::kNewPasswordEmpty},
        {"confirmation empty", {"admin", "old", "new", "", false}, admin::kNewPasswordEmpty},
        {"mismatch", {"admin", "old", "new", "New", false}, admin::kNewPasswordMismatch},
        {"wrong old", {"admin", "OLD", "new", "new", false}, admin::kOldPasswordWrong},
        {"empty old", {"admin", "", "new", "new", false}, admin::kOldPasswordWrong},
        {"stored cipher typed as old", {"admin", Cipher("old"), "new", "new", false}, admin::kOldPasswordWrong},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(admin::ChangePassword(m_db, r.change).message, r.message);
        // Checked after each refusal, since every later case relies on "old" still being the
        // password.
        EXPECT_EQ(m_db.QueryValue("select yhmm from as01 where yhm='admin'"), Cipher("old"));
    }
    EXPECT_TRUE(admin::ChangePassword(m_db, {"admin", "old", "new", "new", false}).Changed());
    EXPECT_EQ(m_db.QueryValue("select yhmm from as01 where yhm='admin'"), Cipher("new"));
}

// A reporting unit's password is stored enciphered too; one stored as typed by an earlier program
// still passes as the old password.
TEST_F(Accounts, PasswordChangeOfAReportingUnit) {
    Exec(m_db, "insert into ad01 (ID,MC,LX,YHM,YHMM) values ('U','单位',0,'unit','plain')");
    EXPECT_EQ(admin::ChangePassword(m_db, {"unit", "PLAIN", "n1", "n1", true}).message, admin::kOldPasswordWrong);
    ASSERT_TRUE(admin::ChangePassword(m_db, {"unit", "plain", "n1", "n1", true}).Changed());
    EXPECT_EQ(m_db.QueryValue("select yhmm from ad01 where yhm='unit'"), Cipher("n1"));
    // The first change replaced the typed text with a cipher, so this one has to match "n1"
    // through the cipher, not as plain text.
    ASSERT_TRUE(admin::ChangePassword(m_db, {"unit", "n1", "n2", "n2", true}).Changed());
    EXPECT_EQ(m_db.QueryValue("select yhmm from ad01 where yhm='unit'"), Cipher("n2"));
    // A system user's password as typed is no password.
    Exec(m_db, "update as01 set yhmm='typed' where yhm='admin'");
    // The row is in the same state as the unit's was, stored as typed, but with the flag false the
    // plain comparison must not apply.
    EXPECT_EQ(admin::ChangePassword(m_db, {"admin", "typed", "n", "n", false}).message, admin::kOldPasswordWrong);
}

TEST_F(Accounts, ReportRightsAreOneStatementPerTemplateInOneBatch) {
    Exec(m_db, "insert into at01 (TID,TMC,QX,LX) values ('T''1','一',0,0)");
    Exec(m_db, "insert into at01 (TID,TMC,QX,LX) values ('T2','二',0,0)");
    // The flag and the column run opposite ways: false writes qx=1 and true writes qx=0. The
    // apostrophe in the id is doubled in the statement.
    const std::vector<std::string> statements = admin::ReportRightStatements({{"T'1", false}, {"T2", true}});
    EXPECT_EQ(statements, (std::vector<std::string>{"update at01 set qx=1 where tid='T''1'",
                                                    "update at01 set qx=0 where tid='T2'"}));
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;
    // The row was inserted with 0, so a 1 here can come only from the batch.
    EXPECT_EQ(m_db.QueryValue("select qx from at01 where tid='T''1'"), "1");
    // A failing batch keeps every value.
    Exec(m_db, "create trigger keep before update on at01 when new.TID='T2' begin select raise(abort,'no'); end");
    // The order matters: the statement for T'1 would set it to 0 and succeeds, then the trigger
    // aborts the one for T2. T'1 still reading 1 afterwards proves that the first statement was
    // undone.
    EXPECT_FALSE(m_db.ExecuteBatch(admin::ReportRightStatements({{"T'1", true}, {"T2", false}})));
    EXPECT_EQ(m_db.QueryValue("select qx from at01 where tid='T''1'"), "1");
}

} // namespace
