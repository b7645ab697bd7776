#include "common/db/CAdoDatabase.h"
#include "common/db/CSchemaBuilder.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

namespace {

ColumnDef Def(const char* table, const char* column, const char* type, int width, bool nullable, bool key = false) {
    return ColumnDef{table, column, type, width, nullable, key};
}

// Builds a script on a database that is not connected, because only its kind matters here. Mode 0
// creates tables, 1 adds columns, 2 drops tables and 3 drops columns.
std::vector<std::string> Script(int kind, const ColumnDefs& defs, int mode, std::string* messages = nullptr) {
    CAdoDatabase db;
    db.m_iDbType = kind;
    CSchemaBuilder builder(db);
    std::vector<std::string> statements;
    const std::string result = builder.BuildScript(defs, statements, mode);
    if (messages != nullptr) {
        *messages = result;
    }
    return statements;
}

TEST(CSchemaBuilder, TypeNamesOfEveryDialect) {
    const struct {
        const char* code;
        const char* sqlServer;
        const char* oracle;
        const char* access;
    } rows[] = {{"C", "NVARCHAR(20)", "VARCHAR2(20)", "VARCHAR(20)"},
                {"n", "INT", "INTEGER", "INT"},
                {"D", "DATETIME", "DATE", "DATE"},
                {"T", "TEXT", "CLOB", "MEMO"},
                {"B", "IMAGE", "BLOB", "IMAGE"},
                {"F", "FLOAT", "FLOAT", "DOUBLE"},
                {"X", "", "", ""}};
    // The width 20 appears only in the character type, and the lower-case n shows that the case of
    // the code does not matter. An unknown code or kind gives an empty name instead of an error.
    for (const auto& r : rows) {
        EXPECT_EQ(CSchemaBuilder::GetTypeName(1, r.code, 20), r.sqlServer);
        EXPECT_EQ(CSchemaBuilder::GetTypeName(2, r.code, 20), r.oracle);
        EXPECT_EQ(CSchemaBuilder::GetTypeName(3, r.code, 20), r.access);
        EXPECT_EQ(CSchemaBuilder::GetTypeName(0, r.code, 20), "");
    }
    CAdoDatabase db;
    CSchemaBuilder builder(db);
    for (const auto& [kind, name] :
         std::vector<std::pair<int, std::string>>{{1, "NVARCHAR"}, {2, "VARCHAR2"}, {3, "VARCHAR"}, {0, ""}}) {
        db.m_iDbType = kind;
        // Despite its name, GetTypeCode returns the type name without the width, and takes the
        // dialect from the database instead of an argument.
        EXPECT_EQ(builder.GetTypeCode("c"), name);
    }
    EXPECT_EQ(CSchemaBuilder::GetNowFunction(1), "getdate()");
    EXPECT_EQ(CSchemaBuilder::GetNowFunction(2), "sysdate");
    EXPECT_EQ(CSchemaBuilder::GetNowFunction(3), "date()");
    EXPECT_EQ(CSchemaBuilder::GetNowFunction(0), "");
}

TEST(CSchemaBuilder, CreateTablesWithKeys) {
    const ColumnDefs defs = {Def("T1", "ID", "C", 40, false, true), Def("T1", "MC", "C", 100, true),
                             Def("T1", "SL", "N", 0, true)};
    // Key columns are collected while the table is written and follow as a separate statement, so
    // the table exists before its constraint is added.
    EXPECT_EQ(Script(1, defs, 0),
              (std::vector<std::string>{"create table T1 (ID NVARCHAR(40) not null,MC NVARCHAR(100),SL INT)",
                                        "alter table T1 add constraint PK_T1 primary key (ID)"}));
    // Interleaved tables make three tables; one without keys gets no key statement.
    const ColumnDefs interleaved = {Def("T1", "A", "N", 0, true), Def("T2", "B", "N", 0, true),
                                    Def("T1", "C", "D", 0, false, true)};
    // A new create statement begins whenever the table name differs from the one before, without
    // looking further back. The definitions of one table therefore have to stand together in the
    // list.
    EXPECT_EQ(Script(3, interleaved, 0),
              (std::vector<std::string>{"create table T1 (A INT)", "create table T2 (B INT)",
                                        "create table T1 (C DATE not null)",
                                        "alter table T1 add constraint PK_T1 primary key (C)"}));
}

TEST(CSchemaBuilder, AddColumnNullParts) {
    const ColumnDefs defs = {Def("T", "ZD", "C", 20, true), Def("T", "A", "C", 5, false), Def("T", "B", "N", 0, false),
                             Def("T", "C", "D", 0, false),  Def("T", "D", "B", 0, false), Def("T", "E", "c", 5, false)};
    // A nullable column gets nothing after its type but a blank. A not null column also gets a
    // default by type: an empty text, 0 or the current time, which lets it be added to a table
    // that already has rows. The image column gets none, and neither does the one with the
    // lower-case c.
    EXPECT_EQ(Script(1, defs, 1), (std::vector<std::string>{"alter table T add ZD NVARCHAR(20) ",
                                                            "alter table T add A NVARCHAR(5) default '' not null",
                                                            "alter table T add B INT default 0 not null",
                                                            "alter table T add C DATETIME default getdate() not null",
                                                            "alter table T add D IMAGE not null",
                                                            "alter table T add E NVARCHAR(5) not null"}));
    // The default for a date follows the dialect: sysdate for Oracle, getdate() for SQL Server,
    // and none at all for Access below.
    EXPECT_EQ(Script(2, {Def("T", "C", "D", 0, false)}, 1),
              std::vector<std::string>{"alter table T add C DATE default sysdate not null"});
    EXPECT_EQ(Script(3, {Def("T", "C", "D", 0, false)}, 1),
              std::vector<std::string>{"alter table T add C DATE not null"});
}

TEST(CSchemaBuilder, UnsupportedTypesAreReportedAndSkipped) {
    std::string messages;
    const auto statements = Script(
        1, {Def("T", "A", "N", 0, true), Def("T", "B", "Q", 0, true), Def("T", "C", "N", 0, true)}, 1, &messages);
    // Only the column with type Q is left out; the ones before and after it still get their
    // statements, so a non-empty message does not mean an empty script.
    EXPECT_EQ(messages, "数据库不支持的数据类型Q");
    EXPECT_EQ(statements.size(), 2u);
    Script(0, {Def("T", "A", "N", 0, true), Def("T", "B", "c", 0, true)}, 1, &messages);
    // Messages are joined by a line break with none after the last, and show the type code as it
    // was written.
    EXPECT_EQ(messages, "数据库不支持的数据类型N\r\n数据库不支持的数据类型c");
}

TEST(CSchemaBuilder, DropsAndEmptyLists) {
    EXPECT_EQ(Script(1, {Def("T", "A", "N", 0, true), Def("U", "B", "N", 0, true)}, 2),
              (std::vector<std::string>{"DROP TABLE T", "DROP TABLE U"}));
    EXPECT_EQ(Script(1, {Def("T", "A", "N", 0, true)}, 3), std::vector<std::string>{"alter table T drop column A"});
    CAdoDatabase db;
    db.m_iDbType = 1;
    CSchemaBuilder builder(db);
    for (int mode : {0, 1, 2, 3, 9}) {
        // With no definitions the list is returned untouched, so what the caller had in it stays,
        // whatever the mode.
        std::vector<std::string> kept = {"keep"};
        EXPECT_EQ(builder.BuildScript({}, kept, mode), "");
        EXPECT_EQ(kept, std::vector<std::string>{"keep"});
    }
    // With definitions the list is emptied first, even for a mode that then adds nothing such as
    // 9.
    std::vector<std::string> emptied = {"old"};
    EXPECT_EQ(builder.BuildScript({Def("T", "A", "N", 0, true)}, emptied, 9), "");
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(JoinQuotedList({"a", "b", "c"}), "'a','b','c'");
    EXPECT_EQ(JoinQuotedList({}), "");
}

// The Access dialect runs on the Access-kind database.
class AccessDialect : public ::testing::Test {
protected:
    // The generated statements are really executed here, so the tests also show that the database
    // accepts the dialect.
    void SetUp() override {
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(m_dir.File("a.db")));
        ASSERT_TRUE(m_db.Connect(3, m_dir.File("a.db"), "", "Admin", "pemvobla")) << m_db.m_strError;
    }
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

TEST_F(AccessDialect, ScriptsRunAndKeysWiden) {
    CSchemaBuilder builder(m_db);
    std::vector<std::string> statements;
    ASSERT_EQ(builder.BuildScript({Def("AD02", "WID", "C", 40, false, true), Def("AD02", "SJ", "B", 0, true),
                                   Def("AD02", "NR", "T", 0, true), Def("AD02", "ZT", "N", 0, true)},
                                  statements, 0),
              "");
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;
    ASSERT_EQ(
        builder.BuildScript({Def("AD02", "WCRC", "C", 10, false), Def("AD02", "QSRQ", "D", 0, true)}, statements, 1),
        "");
    // The row goes in before the columns are added, so WCRC, which is not null, can only be added
    // because the script gives it a default.
    ASSERT_TRUE(m_db.Execute("insert into ad02 (wid) values ('w1')"));
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;

    std::string name;
    std::vector<std::string> keys;
    EXPECT_EQ(builder.GetPrimaryKey(3, "AD02", name, keys), "");
    // This is the name from the create script, with an upper-case PK; the widened key below is
    // named with a lower-case pk.
    EXPECT_EQ(name, "PK_AD02");
    EXPECT_EQ(keys, std::vector<std::string>{"WID"});

    statements.clear();
    EXPECT_EQ(builder.BuildAddKeyColumn(Def("AD02", "WCRC", "C", 10, false), statements), "");
    // The old constraint is dropped under the name found in the catalogue, and this has to come
    // first because a table can have only one primary key. The new column goes in front of the
    // existing ones: WCRC, then WID.
    EXPECT_EQ(statements, (std::vector<std::string>{"alter table AD02 drop constraint PK_AD02",
                                                    "alter table AD02 add constraint pk_AD02 primary key(WCRC,WID)"}));
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;
    EXPECT_EQ(builder.GetPrimaryKey(3, "AD02", name, keys), "");
    EXPECT_EQ(name, "pk_AD02");
    EXPECT_EQ(keys, (std::vector<std::string>{"WCRC", "WID"}));
}

TEST_F(AccessDialect, KeyOfATableWithoutOne) {
    ASSERT_TRUE(m_db.Execute("create table AS01 (YHM varchar(16))"));
    CSchemaBuilder builder(m_db);
    std::vector<std::string> statements;
    EXPECT_EQ(builder.BuildAddKeyColumn(Def("AS01", "YHM", "C", 16, false), statements), "");
    // With no key in the catalogue there is nothing to drop, so a single add statement is enough.
    EXPECT_EQ(statements, std::vector<std::string>{"alter table AS01 add constraint pk_AS01 primary key(YHM)"});
    std::string constraint = "unchanged";
    // For Access the lookup reports no error and leaves the output as it was, so a caller must set
    // it beforehand to recognise that nothing was found.
    EXPECT_EQ(builder.GetDefaultConstraintName(3, "AS01", "YHM", constraint), "");
    EXPECT_EQ(constraint, "unchanged");
}

class RecordingDatabase : public CAdoDatabase {
protected:
    // Notes the query and reports a failure, which lets one test check both the SQL text and the
    // handling of a failed lookup.
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr) override {
        statements.push_back(strSql);
        m_strError = "错误原因:no server";
        return false;
    }

public:
    std::vector<std::string> statements;
};

TEST(CSchemaBuilderCatalogue, KeyLookupsOfSqlServerAndOracle) {
    RecordingDatabase db;
    db.m_iDbType = 1;
    CSchemaBuilder builder(db);
    std::string name;
    // The old entry shows that the key list is emptied even when the lookup fails.
    std::vector<std::string> keys = {"stale"};
    EXPECT_EQ(builder.GetPrimaryKey(1, "AD02", name, keys), "错误原因:no server");
    EXPECT_TRUE(keys.empty());
    // The dialect comes from the argument: the Oracle query is sent although the database is set
    // to kind 1.
    EXPECT_EQ(builder.GetPrimaryKey(2, "AD02", name, keys), "错误原因:no server");
    EXPECT_EQ(builder.GetDefaultConstraintName(1, "AD02", "ZT", name), "错误原因:no server");
    ASSERT_EQ(db.statements.size(), 3u);
    EXPECT_EQ(db.statements[0],
              "select distinct a.name,x.name as pkName from syscolumns a,sysobjects x , sysindexes y, sysindexkeys z "
              "where x.Name=y.Name and z.ID=a.id and z.indid=y.indid and z.Colid=a.Colid and x.parent_obj = a.id AND "
              "a.id=object_id(N'AD02')");
    EXPECT_EQ(db.statements[1],
              "select C.column_name, c.constraint_name from user_constraints t,user_cons_columns c where "
              "t.table_name=UPPER('AD02') and t.constraint_name = c.constraint_name and t.constraint_type = 'P'");
    EXPECT_EQ(db.statements[2],
              "select d.name from syscolumns a join sysobjects b on a.id=b.id and a.name='ZT' and b.name='AD02' join "
              "syscomments c on a.cdefault=c.id join sysobjects d on c.id=d.id");
    // The widened key is built even when the lookup failed.
    std::vector<std::string> statements;
    EXPECT_EQ(builder.BuildAddKeyColumn(Def("AD02", "WCRC", "C", 10, false), statements), "错误原因:no server");
    // The statement holds only the new column and drops nothing, because the existing key could
    // not be read. The returned error is the only sign of this, so it has to be checked before the
    // statements are run.
    EXPECT_EQ(statements, std::vector<std::string>{"alter table AD02 add constraint pk_AD02 primary key(WCRC)"});
}

} // namespace
