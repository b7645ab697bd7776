// The test seam of table use: while it lives, the statements of the connections opened under it ask it for each
// table they read or write, and a refusal fails them as the database refuses a table.
#include "platform/ado/Recordset.h"
#include "platform/ado/core/TableUseSeam.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <set>
#include <string>

namespace {

ado::ConnectionPtr Open(const std::string& path) {
    ado::ConnectionPtr conn = ado::Connection::Create();
    EXPECT_TRUE(conn->Open(adotest::JetConnectionString(path))) << conn->GetLastError().GetDescription();
    return conn;
}

TEST(TableUseSeam, RefusesTheUsesItIsAskedToRefuseAndHearsOfEveryOther) {
    adotest::TempDir dir;
    ado::ConnectionPtr before = adotest::OpenNew(adotest::Backend::Sqlite, dir.File("use.db"));
    ASSERT_TRUE(before->Execute("create table t (id varchar(10))"));
    ASSERT_TRUE(before->Execute("create table u (id varchar(10))"));
    before.reset();
    std::set<std::string> heard;
    {
        const ado::TableUseSeam seam([&heard, &dir](ado::TableUse use, std::string_view table, std::string_view file) {
            EXPECT_EQ(file, dir.File("use.db"));
            heard.insert((use == ado::TableUse::Read ? "read " : "write ") + std::string(table));
            return !(use == ado::TableUse::Read && table == "u") && !(use == ado::TableUse::Write && table == "t");
        });
        ado::ConnectionPtr conn = Open(dir.File("use.db"));
        EXPECT_FALSE(conn->Execute("insert into t values ('1')"));
        EXPECT_NE(conn->GetLastError().GetDescription().find("not authorized"), std::string::npos)
            << conn->GetLastError().GetDescription();
        EXPECT_TRUE(conn->Execute("insert into u values ('1')"));
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_FALSE(rs->Open("select id from u", conn));
        EXPECT_NE(rs->GetLastError().GetDescription().find("prohibited"), std::string::npos)
            << rs->GetLastError().GetDescription();
        EXPECT_TRUE(rs->Open("select id from t", conn));
    }
    EXPECT_EQ(heard, (std::set<std::string>{"read t", "read u", "write t", "write u"}));
    // Without the seam the same connection's statements run.
    ado::ConnectionPtr after = Open(dir.File("use.db"));
    EXPECT_TRUE(after->Execute("insert into t values ('2')"));
}

} // namespace
