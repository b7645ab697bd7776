/*
 * Runs SQL texts and table names past one shared guard and checks which it lets through. The guard
 * is built from six table names, and IsAllowed judges whole statements against them. MayUseRows
 * and MayChangeDefinition answer for a single table, and a name allowed by the first may be
 * refused by the second.
 */
#include "net/server/StatementGuard.h"

#include <gtest/gtest.h>

namespace {

// Built on the first call and const from then on, so the tests can share it in whatever order they
// run. The names are given in capitals, while the tests also expect lower-case spellings to match.
const wire::StatementGuard& Guard() {
    static const wire::StatementGuard guard({"AD01", "AD02", "AD03", "AS01", "AT01", "TJBGL"});
    return guard;
}

// Tables must be recognised behind aliases, brackets, comma lists, joins and subqueries.
// Definitions change here just for LSB_ names and TJBGL. One closing semicolon is accepted, and a
// semicolon inside a literal does not start a second statement.
TEST(StatementGuard, StatementsOfTheSystemPass) {
    for (const char* sql : {
             "select * from ad01 where pid='' order by xh",
             "SELECT count(*) FROM AD02 a, [AD01] b WHERE a.rid=b.id",
             "select a.* from ad01 a inner join ad02 b on a.id=b.rid",
             "select * from (ad01 inner join ad02 on ad01.id=ad02.rid)",
             "select top 10 * from ad01 where id in (select rid from ad02 where zt>1)",
             "insert into ad01 (ID,MC) values ('1','x; drop table ad01')",
             "update as01 set yhmm='a' where yhm='admin';",
             "delete from ad03 where pid='p'",
             "delete * from ad03",
             "select * from ad02 where rq>=#2013-1-1#",
             "create table LSB_ZZCL (ID varchar(40), RID varchar(40))",
             "drop table lsb_zzcl",
             "alter table TJBGL add column BZ varchar(10)",
             "select distinct rid from LSB_SKYJQK where SKLB='黄牌'",
             "insert into LSB_X select id from ad01",
             "alter table LSB_A rename to LSB_B",
             "alter table LSB_A rename column x to y",
         }) {
        EXPECT_TRUE(Guard().IsAllowed(sql)) << sql;
    }
}

// A listed table does not save a statement that also reaches another one, as in the union with
// sqlite_master. Two statements are refused even when both tables are listed. A rename is judged
// by its target too: LSB_A may become LSB_B but not AD99.
TEST(StatementGuard, AnythingElseIsRefused) {
    for (const char* sql : {
             "",
             ";",
             "select * from al01",
             "delete from AL01",
             "select * from sqlite_master",
             "select name from ad01 union select sql from sqlite_master",
             "attach database '/tmp/x.db' as x",
             "pragma writable_schema=1",
             "select load_extension('/tmp/evil.so')",
             "create trigger t after insert on ad01 begin delete from ad02; end",
             "create view v as select * from ad01",
             "create temp table LSB_T (a int)",
             "create table AD04 (a int)",
             "drop table ad01",
             "alter table ad01 add column z int",
             "create index i on ad01 (mc)",
             "select * from ad01; delete from ad02",
             "select * from main.ad01",
             "select * from pragma_table_info('ad01')",
             "with x as (select * from ad01) select * from x",
             "vacuum",
             "insert into al01 values ('1',1,1,'x')",
             "update ad01 set mc=(select sql from sqlite_schema)",
             "alter table LSB_A rename to AD99",
             "alter table LSB_A rename to [AL01]",
             "alter table LSB_A rename to main.LSB_B",
             "alter table LSB_A rename to LSB_B x",
         }) {
        EXPECT_FALSE(Guard().IsAllowed(sql)) << sql;
    }
}

TEST(StatementGuard, WordsInsideLiteralsDoNotCount) {
    EXPECT_TRUE(Guard().IsAllowed("insert into ad02 (BJXX) values ('attach; pragma; sqlite_master')"));
    EXPECT_TRUE(Guard().IsAllowed("select * from ad01 where mc='drop table ad01'"));
}

TEST(StatementGuard, TableListsOfTheDatabaseCheck) {
    EXPECT_TRUE(Guard().MayUseRows("at01"));
    EXPECT_TRUE(Guard().MayUseRows("LSB_A1"));
    EXPECT_FALSE(Guard().MayUseRows("AL01"));
    EXPECT_FALSE(Guard().MayUseRows("sqlite_master"));
    EXPECT_TRUE(Guard().MayChangeDefinition("tjbgl"));
    EXPECT_TRUE(Guard().MayChangeDefinition("LSB_A_1"));
    // The prefix alone is not a name: something must follow LSB_.
    EXPECT_FALSE(Guard().MayChangeDefinition("LSB_"));
    // AD01 is listed, so its rows may be used, but its definition stays fixed.
    EXPECT_FALSE(Guard().MayChangeDefinition("AD01"));
}

} // namespace
