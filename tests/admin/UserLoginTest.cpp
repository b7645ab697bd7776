// The login's checks of system users, reporting units and the administrator's password.
#include "admin/UserLogin.h"
#include "tests/admin/AdminTestSupport.h"

#include <cctype>

namespace {

// Enciphers with the built-in text key, so a row written here holds the form the login's own
// comparison expects. When enciphering gives no value, "?" takes its place, so the SQL built from
// it stays well formed.
std::string Cipher(const std::string& password) {
    return Encrypt_TextEncrypt(password, crypto::BuiltInSecret(crypto::Secret::TextKey)).value_or("?");
}

// The database's users: the administrator, two system users and two reporting units, one of them with a
// password stored before passwords were enciphered.
class UserLogin : public admintest::AdminTest {
protected:
    // The base's set-up has to come first: the first statement only updates, so AS01 must already
    // hold an "admin" row.
    void SetUp() override {
        AdminTest::SetUp();
        Exec(m_db, "update AS01 set YHMM='" + Cipher("1") + "' where YHM='admin'");
        Exec(m_db, "insert into AS01 (YHM,YHMM,QX,MBQX) values ('张三','" + Cipher("zs") + "',6,'T1,T2')");
        // A NULL in QX has to come back as rights 0, and an empty MBQX as a list with one empty
        // entry.
        Exec(m_db, "insert into AS01 (YHM,YHMM,QX,MBQX) values ('odd','" + Cipher("odd") + "',NULL,'')");
        Exec(m_db, "insert into AD01 (ID,MC,LX,YHM,YHMM) values ('U1','一分局',0,'unit1','" + Cipher("u1pw") + "')");
        // The only row stored in the clear; the tests of the legacy password start from it.
        Exec(m_db, "insert into AD01 (ID,MC,LX,YHM,YHMM) values ('U2','二分局',0,'unit2','Plain2')");
    }
};

TEST_F(UserLogin, ASystemUserIsFoundByHisExactPassword) {
    // Swaps the case of each letter in the cipher. The stored text then equals the right one
    // except for case, so a database comparison that ignores case would let this user in.
    std::string otherCase = Cipher("pw");
    for (char& c : otherCase) {
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    }
    Exec(m_db, "insert into AS01 (YHM,YHMM,QX) values ('case','" + otherCase + "',1)");
    const struct {
        const char* name;
        std::string user, password;
        bool found;
        int rights;
        std::vector<std::string> templates;
    } cases[] = {
        {"rights and templates", "张三", "zs", true, 6, {"T1", "T2"}},
        {"rights that are no number are none", "odd", "odd", true, 0, {""}},
        {"a wrong password", "张三", "ZS", false, 0, {}},
        {"a cipher differing only in case", "case", "pw", false, 0, {}},
        {"the stored cipher typed as it stands", "admin", Cipher("1"), false, 0, {}},
        {"a quote stays inside the literal", "x' or '1'='1", "x' or '1'='1", false, 0, {}},
        {"a unit is no system user", "unit1", "u1pw", false, 0, {}},
    };
    // The rows share one database, and the check is expected to change nothing in it. A mismatch
    // at the ASSERT ends the test, so the rows after it do not run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<admin::SystemUser> user = admin::CheckSystemUser(m_db, c.user, c.password);
        ASSERT_EQ(user.has_value(), c.found);
        if (user) {
            EXPECT_EQ(user->rights, c.rights);
            // "T1,T2" is split at the comma into two entries. The list keeps the order of the
            // stored text.
            EXPECT_EQ(user->templateRights, c.templates);
        }
    }
}

TEST_F(UserLogin, AReportingUnitAndItsLegacyPasswordEncipheredOnce) {
    std::string unit;
    std::string error;
    EXPECT_TRUE(admin::CheckReportingUnit(m_db, "unit1", "u1pw", unit, error));
    EXPECT_EQ(unit, "U1");
    // The second wrong password is the stored cipher itself: typed text is enciphered before it is
    // compared, so knowing the column's content does not open the unit.
    for (const std::string& wrong : {std::string("wrong"), Cipher("u1pw")}) {
        EXPECT_FALSE(admin::CheckReportingUnit(m_db, "unit1", wrong, unit, error));
    }
    EXPECT_FALSE(admin::CheckReportingUnit(m_db, "admin", "1", unit, error)) << "a system user is no unit";
    EXPECT_FALSE(admin::CheckReportingUnit(m_db, "unit2", "plain2", unit, error)) << "compared exactly";
    // Four refused logins have left the error empty. A refusal without a reason means a wrong name
    // or password; a text appears when the database fails.
    EXPECT_EQ(error, "");
    // The first good login with a clear password also rewrites the column with its cipher, which
    // the query below reads back.
    EXPECT_TRUE(admin::CheckReportingUnit(m_db, "unit2", "Plain2", unit, error));
    EXPECT_EQ(unit, "U2");
    EXPECT_EQ(m_db.QueryValue("select yhmm from ad01 where id='U2'"), Cipher("Plain2"));
    // The second login runs against the enciphered column. It would fail if the value were
    // enciphered again at each login.
    EXPECT_TRUE(admin::CheckReportingUnit(m_db, "unit2", "Plain2", unit, error));
}

// The database, with every change refused.
class RefusingChanges : public CDataAccess {
public:
    // Holds a reference only, so the wrapped database must outlive this object.
    explicit RefusingChanges(CDataAccess& db) : m_db(db) {}

protected:
    // Reads go through to the real database, so the unit is found and its password matches; what
    // fails is the write that follows.
    bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override { return m_db.OpenRecordset(sql, rs); }
    // The error text is set before returning false because the caller takes its reason from it.
    bool DoExecute(std::string) override {
        m_strError = "错误原因:磁盘已满";
        return false;
    }

private:
    CDataAccess& m_db;
};

TEST_F(UserLogin, ALegacyPasswordThatCannotBeEncipheredRefusesTheUnitWithTheReason) {
    RefusingChanges refusing(m_db);
    std::string unit;
    std::string error;
    // The password is right, yet the login is refused, because its cipher could not be stored.
    EXPECT_FALSE(admin::CheckReportingUnit(refusing, "unit2", "Plain2", unit, error));
    EXPECT_EQ(error, "错误原因:磁盘已满");
    // The unit's ID is handed out only after the write has succeeded.
    EXPECT_EQ(unit, "");
    EXPECT_EQ(m_db.QueryValue("select yhmm from ad01 where id='U2'"), "Plain2");
}

TEST_F(UserLogin, AdministratorAndOfflinePasswords) {
    EXPECT_TRUE(admin::AdminHasPassword(m_db));
    EXPECT_TRUE(admin::IsAdminPassword(m_db, "1"));
    EXPECT_FALSE(admin::IsAdminPassword(m_db, "2"));
    EXPECT_FALSE(admin::IsAdminPassword(m_db, Cipher("1")));
    EXPECT_TRUE(admin::IsOfflineFilePassword(m_db, "1"));
    // The quotes must stay part of the compared value; taken as SQL, the condition would be true
    // for each row.
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_db, "1' or '1'='1"));
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_db, Cipher("1")));
    // Two rows of "admin" with one password pass the administrator check but not the offline one.
    Exec(m_db, "insert into AS01 (YHM,YHMM,QX) values ('admin','" + Cipher("1") + "',0)");
    EXPECT_TRUE(admin::IsAdminPassword(m_db, "1"));
    EXPECT_FALSE(admin::IsOfflineFilePassword(m_db, "1"));
    // The update matches both "admin" rows, so no row with a password is left to satisfy the
    // check.
    Exec(m_db, "update AS01 set YHMM='' where YHM='admin'");
    EXPECT_FALSE(admin::AdminHasPassword(m_db));
}

} // namespace
