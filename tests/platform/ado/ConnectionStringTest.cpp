/*
 * Checks how a connection string with a separate user and password becomes a target: a SQLite file
 * path, an ODBC string, or no backend at all. A table of cases runs through one parameterised
 * test, and two plain tests cover the splitting into attributes and the Oracle driver. No test
 * opens a connection, so the files and servers named need not exist.
 */
#include "platform/ado/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

using Backend = ado::ConnectionTarget::Backend;

struct Case {
    const char* name;
    const char* text;
    const char* user;
    const char* password;
    Backend backend;
    // Holds the file path when the backend is Sqlite and otherwise the finished ODBC string, which
    // is empty for Backend::None.
    const char* pathOrOdbc;
    bool exclusive;
};

// ODBC wraps a value holding special characters in braces and doubles a closing brace inside it,
// so p;w}d becomes {p;w}}d}. A port after a comma turns into PORT, and an empty catalog or
// password leaves its attribute out.
const Case kCases[] = {
    {"JetProvider",
     "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/velm/data/TORVANData.db;Persist Security Info=False", "", "",
     Backend::Sqlite, "/opt/velm/data/TORVANData.db", false},
    {"AccessDriverExclusive", "DRIVER=Microsoft Access Driver (*.mdb);DBQ=/tmp/数据 1.vrx;Exclusive=1;", "Admin",
     "pemvobla", Backend::Sqlite, "/tmp/数据 1.vrx", true},
    {"SqlServer", "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=TORVANData;Data Source=db01", "sa",
     "p;w}d", Backend::Odbc, "DRIVER=FreeTDS;SERVER=db01;DATABASE=TORVANData;ClientCharset=UTF-8;UID=sa;PWD={p;w}}d};",
     false},
    {"SqlServerPortAndEmptyCatalog",
     "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=;Data Source=10.0.0.5,1433", "u", "",
     Backend::Odbc, "DRIVER=FreeTDS;SERVER=10.0.0.5;PORT=1433;ClientCharset=UTF-8;UID=u;", false},
    {"SqlServerLocal", "Provider=SQLOLEDB.1;Initial Catalog=X;Data Source=(local)", "", "", Backend::Odbc,
     "DRIVER=FreeTDS;SERVER=localhost;DATABASE=X;ClientCharset=UTF-8;", false},
    {"Oracle", "Provider=MSDAORA.1;Data Source=ORCL;Persist Security Info=True", "scott", "tiger", Backend::Odbc,
     "DRIVER=Oracle;DBQ=ORCL;UID=scott;PWD=tiger;", false},
    {"OtherDriverAsItStands", "DRIVER=SQLite3;Database=/tmp/a.db;", "", "", Backend::Odbc,
     "DRIVER=SQLite3;Database=/tmp/a.db;", false},
    {"CredentialsReplaceThoseInTheString", "DSN=x;UID=old;PWD=old", "new", "pw", Backend::Odbc, "DSN=x;UID=new;PWD=pw;",
     false},
    {"UnknownProvider", "Provider=Foo.1;Data Source=x", "", "", Backend::None, "", false},
    {"Empty", "", "", "", Backend::None, "", false},
};

class ConnectionStringCase : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionStringCase, ResolvesAsTheDesktopWould) {
    const Case& c = GetParam();
    const ado::ConnectionTarget t = ado::ResolveConnectionString(c.text, c.user, c.password);
    EXPECT_EQ(t.backend, c.backend);
    EXPECT_EQ(t.backend == Backend::Sqlite ? t.path : t.odbc, c.pathOrOdbc);
    EXPECT_EQ(t.exclusive, c.exclusive);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionStringCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionAttributes, BracedAndQuotedValuesKeepTheirSeparators) {
    // Blanks around A and 1 are trimmed, the doubled brace is read as one, and junk is dropped for
    // want of an equals sign. D stays with an empty value, which makes four pairs.
    const auto a = ado::ParseConnectionAttributes("A = 1 ;B={x;y}}z};C=\"q;r\";junk;D=");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], (std::pair<std::string, std::string>{"A", "1"}));
    EXPECT_EQ(a[1].second, "x;y}z");
    EXPECT_EQ(a[2].second, "q;r");
    EXPECT_EQ(a[3].second, "");
}

TEST(ConnectionAttributes, OracleGoesToTheDriverRegisteredAsOracle) {
    const auto t = ado::ResolveConnectionString("Provider=MSDAORA.1;Data Source=S", "u", "p");
    EXPECT_EQ(t.backend, ado::ConnectionTarget::Backend::Odbc);
    EXPECT_EQ(t.odbc, "DRIVER=Oracle;DBQ=S;UID=u;PWD=p;");
}

} // namespace
