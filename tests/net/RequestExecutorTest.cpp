// The data service's answers, on the system's database opened and restricted as the service does.
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "net/server/RequestExecutor.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/Recordset.h"
#include "tests/net/NetTestSupport.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using wire::Message;

const std::vector<std::string> kTables = {"AD01", "AD02", "AD03", "AS01", "AT01", "TJBGL"};

std::string Stamped(int a, int b, int c, int d) {
    const version_stamp::Record record = version_stamp::MakeRecord(a, b, c, d);
    std::string bytes = "program bytes before ";
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes + " and after";
}

class RequestExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::OpenSystemDatabase(m_db, m_folder.File("data.db"));
        ASSERT_TRUE(m_db.m_pConnection->RestrictToOwnDatabase(true));
        ASSERT_TRUE(m_db.m_pConnection->RestrictTables(m_guard.Policy()));
        std::filesystem::create_directories(m_folder.File("Component"));
    }

    Message Serve(int command, const std::string& argument, wire::Bytes binary = {}) {
        std::optional<Message> reply = m_executor.Serve(Message{command, argument, std::move(binary)});
        EXPECT_TRUE(reply);
        return reply.value_or(Message{});
    }

    std::string Count(const std::string& table, const std::string& where = "1=1") {
        return Serve(wire::kQueryValue, "select count(*) from " + table + " where " + where).argument;
    }

    nettest::Folder m_folder;
    CAdoDatabase m_db;
    wire::StatementGuard m_guard{kTables};
    wire::RequestExecutor m_executor{m_db, m_guard, m_folder.File("Component/VELM"), 1u << 20};
};

TEST_F(RequestExecutorTest, StatementsQueriesAndBatchesAnswerOneOrTheError) {
    EXPECT_EQ(Serve(wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('u1','市纪委','',0,1)").command, 201);
    EXPECT_EQ(Serve(wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('u2','办公室','u1',0,2)").argument,
              "1");
    EXPECT_EQ(Count("ad01"), "2");
    const Message failed = Serve(wire::kExecute, "insert into ad01 (NOSUCH) values (1)");
    EXPECT_EQ(failed.argument.rfind("错误原因:", 0), 0u) << failed.argument;

    // A failing second statement takes the first with it and is named.
    const Message batch =
        Serve(wire::kExecuteBatch,
              BuildBatchRequest({"delete from ad01 where id='u2'", "update ad01 set NOSUCH=1", "delete from ad01"}));
    EXPECT_EQ(batch.command, 203);
    EXPECT_NE(batch.argument.find("SQL:update ad01 set NOSUCH=1"), std::string::npos) << batch.argument;
    EXPECT_EQ(Count("ad01"), "2");
    EXPECT_EQ(Serve(wire::kExecuteBatch, BuildBatchRequest({"update ad01 set mc='a|b' where id='u2'"})).argument, "1");
    EXPECT_EQ(Serve(wire::kQueryValue, "select mc from ad01 where id='u2'").argument, "a|b");
    EXPECT_EQ(Serve(wire::kQueryValue, "select mc from ad01 where id='none'").argument, "");

    const Message rows = Serve(wire::kOpenRecordset, "select id, mc from ad01 order by xh");
    EXPECT_EQ(rows.command, 205);
    ASSERT_EQ(rows.argument, "1");
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(rs->Load(rows.binary));
    EXPECT_EQ(rs->GetRecordCount(), 2);
    EXPECT_EQ(rs->GetCollect("mc").AsText(), "市纪委");
    EXPECT_TRUE(Serve(wire::kOpenRecordset, "select * from nosuch").binary.empty());
}

TEST_F(RequestExecutorTest, StatementsOutsideTheListsAreRefused) {
    for (int command : {wire::kExecute, wire::kOpenRecordset}) {
        for (const char* sql :
             {"select * from al01", "select * from sqlite_master", "drop table ad01", "attach database 'x.db' as x"}) {
            EXPECT_EQ(Serve(command, sql).argument, wire::kStatementRefused) << sql;
        }
    }
    EXPECT_EQ(Serve(wire::kExecuteBatch, BuildBatchRequest({"delete from ad03", "delete from al01"})).argument,
              wire::kStatementRefused);
    EXPECT_EQ(Serve(wire::kQueryValue, "select count(*) from al01").argument, "");
    // The database's own check holds even where a shape slips through.
    EXPECT_EQ(Serve(wire::kExecute, "create table LSB_T (ID varchar(40))").argument, "1");
    EXPECT_EQ(Serve(wire::kExecute, "drop table LSB_T").argument, "1");
    // Replies and unknown commands are not answered.
    EXPECT_FALSE(m_executor.Serve(Message{wire::kExecuteReply, "1", {}}));
    EXPECT_FALSE(m_executor.Serve(Message{wire::kStoreRecord + 2, "", {}}));
}

TEST_F(RequestExecutorTest, BlobStoreReplacesTheRowInOneStepAndAFailureKeepsTheOldOne) {
    BlobRequest request;
    request.strPreStatement = "delete from at01 where tid='T1'";
    request.strRowQuery = "select * from at01 where 1=0";
    request.arrValues = {{"XH", "1"}, {"TID", "T1"}, {"TMC", "表#1"}, {"QX", "0"}, {"LX", "0"}, {"TCRC", "abc"}};
    request.strBlobColumn = "SJ";
    const wire::Bytes first = {1, 2, 3, 0, 255};
    EXPECT_EQ(Serve(wire::kWriteBlob, BuildBlobRequest(request), first).argument, "1");

    const Message rows = Serve(wire::kOpenRecordset, "select * from at01 where tid='T1'");
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(rs->Load(rows.binary));
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetCollect("TMC").AsText(), "表#1");
    EXPECT_EQ(rs->GetCollect("SJ").AsBytes(), first);

    // A value the table cannot hold fails the insert after the delete: the old row stays.
    BlobRequest broken = request;
    broken.arrValues.push_back({"NOSUCH", "x"});
    const Message failed = Serve(wire::kWriteBlob, BuildBlobRequest(broken), {9});
    EXPECT_EQ(failed.command, 209);
    EXPECT_EQ(failed.argument.rfind("错误原因:", 0), 0u) << failed.argument;
    EXPECT_EQ(Count("at01", "tid='T1'"), "1");

    // Only the blob column: a row with the blob alone.
    BlobRequest bare;
    bare.strRowQuery = "select * from ad03 where 1=0";
    bare.strBlobColumn = "SJ";
    EXPECT_EQ(Serve(wire::kWriteBlob, BuildBlobRequest(bare), {7, 7}).argument, "1");
    EXPECT_EQ(Count("ad03"), "1");
}

std::shared_ptr<const wire::Bytes> Blob(const std::string& text) {
    return std::make_shared<const wire::Bytes>(text.begin(), text.end());
}

TEST_F(RequestExecutorTest, TheServiceNamesItsVersion) {
    const Message reply = Serve(wire::kServiceVersion, "");
    EXPECT_EQ(reply.command, wire::kServiceVersionReply);
    EXPECT_EQ(reply.argument, std::to_string(wire::kProtocolVersion));
}

TEST_F(RequestExecutorTest, ARecordWithItsPicturesAndMarksIsOneStoreAndAFailureWritesNone) {
    EXPECT_EQ(Serve(wire::kExecute, "insert into ad02 (wid,rid,zt) values ('W0','P1',0)").argument, "1");
    RecordRows rows;
    rows.record = {{{"WID", "W1"}, {"RID", "P1"}, {"ZT", "2"}}, Blob("doc")};
    rows.arrStatements = {"update ad02 set zt=2 where rid='P1'"};
    rows.arrFiles = {{{{"WID", "W1"}, {"ID", "F1"}}, Blob("12")}, {{{"WID", "W1"}, {"ID", "F2"}}, Blob("abc")}};
    const std::string version = std::to_string(wire::kProtocolVersion);
    auto store = [&](const RecordRows& r) { return Serve(wire::kStoreRecord, version, *wire::EncodeRecordRows(r)); };
    const Message stored = store(rows);
    EXPECT_EQ(stored.command, wire::kStoreRecordReply);
    EXPECT_EQ(stored.argument, "1");
    EXPECT_EQ(Serve(wire::kQueryValue, "select cast(sj as text) from ad02 where wid='W1'").argument, "doc");
    EXPECT_EQ(Serve(wire::kQueryValue, "select cast(sj as text) from ad03 where id='F1'").argument, "12");
    EXPECT_EQ(Serve(wire::kQueryValue, "select cast(sj as text) from ad03 where id='F2'").argument, "abc");
    EXPECT_EQ(Count("ad02", "zt=2"), "2");

    // Files' rows that fail take the record, its other rows and its marks with it.
    Serve(wire::kExecute, "update ad02 set zt=0");
    RecordRows broken = rows;
    broken.record.arrValues[0].second = "W2";
    for (StoredRow& file : broken.arrFiles) {
        file.arrValues.push_back({"NOSUCH", "x"});
    }
    const Message failed = store(broken);
    EXPECT_EQ(failed.argument.rfind("错误原因", 0), 0u) << failed.argument;
    EXPECT_EQ(Count("ad02", "wid='W2'"), "0");
    EXPECT_EQ(Count("ad02", "zt=2"), "0");
    EXPECT_EQ(Count("ad03"), "2");

    // Refused before anything is written: statements and tables as a client may use them on its own, the
    // request's version, its binary part.
    RecordRows foreign = rows;
    foreign.arrStatements = {"delete from al01"};
    RecordRows noId = rows;
    noId.record.arrValues.erase(noId.record.arrValues.begin());
    struct Case {
        const char* name;
        std::string version;
        wire::Bytes binary;
        std::string reply;
    } cases[] = {
        {"statement outside the lists", version, *wire::EncodeRecordRows(foreign), wire::kStatementRefused},
        {"record without its id", version, *wire::EncodeRecordRows(noId), "错误原因：记录没有WID"},
        {"built for a newer service", std::to_string(wire::kProtocolVersion + 1), *wire::EncodeRecordRows(rows),
         wire::kServiceTooOld},
        {"built for an older one", "1", *wire::EncodeRecordRows(rows), wire::kClientTooOld},
        {"no version", "", *wire::EncodeRecordRows(rows), wire::kClientTooOld},
        {"unreadable rows", version, {1, 2, 3}, wire::kRecordUnreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Serve(wire::kStoreRecord, c.version, c.binary).argument, c.reply) << c.name;
    }
    EXPECT_EQ(Count("ad02", "zt=2"), "0");
    EXPECT_EQ(Count("ad03"), "2");
}

// A blob store is one row again: the record's items an earlier client put into its field list name no
// column, so such a store writes nothing.
TEST_F(RequestExecutorTest, ABlobStoreCarryingARecordsItemsWritesNothing) {
    const std::string older = "delete from ad02 where wid='W3'#select * from ad02 where 1=0#WID|W3|*sql|"
                              "update ad02 set zt=2|*row|2%23select * from ad03 where 1=0%23ID%257CF1%257CSJ|SJ";
    EXPECT_EQ(Serve(wire::kWriteBlob, older, {'d', 'o', 'c', '1', '2'}).argument, "错误原因:列名不正确");
    EXPECT_EQ(Count("ad02"), "0");
    EXPECT_EQ(Count("ad03"), "0");
}

TEST_F(RequestExecutorTest, BlobStoreRefusesMalformedOrForeignDescriptions) {
    struct Case {
        const char* description;
        const char* reply; // nullptr: any "错误原因:" text
    } cases[] = {
        {"a#b", wire::kBlobPartsWrong},
        {"a#b#c#d", wire::kBlobPartsWrong},
        {"#select * from at01 where 1=0#", nullptr}, // empty field list: an empty blob column
        {"#select * from al01 where 1=0#SJ", wire::kStatementRefused},
        {"#select * from at01#SJ", wire::kStatementRefused},
        {"delete from ad01#select * from at01 where 1=0#SJ", wire::kStatementRefused},
        {"update at01 set qx=1#select * from at01 where 1=0#SJ", wire::kStatementRefused},
    };
    for (const Case& c : cases) {
        const std::string reply = Serve(wire::kWriteBlob, c.description, {1}).argument;
        if (c.reply != nullptr) {
            EXPECT_EQ(reply, c.reply) << c.description;
        } else {
            EXPECT_EQ(reply.rfind("错误原因:", 0), 0u) << c.description << ": " << reply;
        }
    }
    EXPECT_EQ(Count("at01"), "0");
}

TEST_F(RequestExecutorTest, UpdateIsOfferedOnlyWhenNewerPartByPart) {
    const std::string file = m_folder.File("Component/VELM");
    EXPECT_EQ(Serve(wire::kRequestUpdate, "4.7.1.0").argument, "0"); // no file
    nettest::WriteBytes(file, Stamped(4, 7, 0, 9));
    struct Case {
        const char* client;
        const char* reply;
    } older[] = {{"4.7.1.0", "0"}, {"4.7.0.9", "0"}, {"4.7.0.8", "1"}, {"", "1"}, {"3.9.9.9", "1"}};
    for (const Case& c : older) {
        const Message reply = Serve(wire::kRequestUpdate, c.client);
        EXPECT_EQ(reply.command, 211);
        EXPECT_EQ(reply.argument, c.reply) << c.client;
        EXPECT_EQ(reply.binary.empty(), std::strcmp(c.reply, "0") == 0) << c.client;
    }
    const Message offered = Serve(wire::kRequestUpdate, "4.7.0.8");
    EXPECT_EQ(std::string(offered.binary.begin(), offered.binary.end()), Stamped(4, 7, 0, 9));
    nettest::WriteBytes(file, "a program without a stamp");
    EXPECT_EQ(Serve(wire::kRequestUpdate, "").argument, "0");
}

// What the statements of a request read counts as it is read: no more than the largest reply (1 MiB here),
// nor, with what the service holds already, more than the request's allowance. Past either the request is
// told the memory is short, and what it had read is given back.
TEST_F(RequestExecutorTest, AResultPastWhatTheServiceMayHoldIsAnsweredOutOfMemory) {
    std::vector<std::string> pages;
    for (int i = 0; i < 40; ++i) {
        pages.push_back("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values ('R','W','P','" +
                        std::to_string(i) + "','" + std::string(40000, 'p') + "','','admin','1',#2024-01-01#,1)");
    }
    ASSERT_TRUE(m_db.ExecuteBatch(pages)) << m_db.m_strError;
    auto holding = std::make_shared<std::atomic<std::size_t>>(0);
    struct Case {
        const char* name;
        const char* query;
        std::size_t allowance;
        std::size_t unsent;
        const char* reply;
    } cases[] = {
        {"a value longer than the largest reply", "select zeroblob(2000000)", 8u << 20, 0, wire::kOutOfMemory},
        {"rows that together pass the largest reply", "select * from ad03", 8u << 20, 0, wire::kOutOfMemory},
        {"rows within it", "select * from ad03 where id<'2'", 8u << 20, 0, "1"},
        {"a value within it but not beside what is unsent", "select zeroblob(600000)", 1u << 20, 600000,
         wire::kOutOfMemory},
        {"the same with room", "select zeroblob(600000)", 1u << 20, 0, "1"},
    };
    for (const Case& c : cases) {
        holding->store(c.unsent);
        wire::RequestControl control(c.allowance, holding);
        const Message reply = m_executor.ServeInTime({wire::kOpenRecordset, c.query, {}}, control).value_or(Message{});
        EXPECT_EQ(reply.argument, c.reply) << c.name;
        EXPECT_EQ(reply.binary.empty(), std::string(c.reply) != "1") << c.name;
    }
}

// Everything a request builds for its reply counts in the service's memory account until the reply is queued,
// the newer program's image too: what does not fit is refused as such, never answered as an empty value. A
// short value is always built, as a short request is always read (it counts all the same).
TEST_F(RequestExecutorTest, WhatARequestBuildsCountsInTheAccountAndWhatDoesNotFitIsRefusedAsSuch) {
    std::string program = Stamped(4, 7, 0, 9);
    program.resize(300000, 'p');
    nettest::WriteBytes(m_folder.File("Component/VELM"), program);
    constexpr std::size_t kBound = 1u << 20;
    struct Case {
        const char* name;
        int command;
        const char* argument;
        std::size_t heldBefore;
        std::string reply;
    } cases[] = {
        {"the newer program with room", wire::kRequestUpdate, "4.7.0.8", 0, "1"},
        {"the newer program without room", wire::kRequestUpdate, "4.7.0.8", kBound - 200000, wire::kOutOfMemory},
        {"a value with room", wire::kQueryValue, "select length(hex(zeroblob(200000)))", 0, "400000"},
        {"a value without room", wire::kQueryValue, "select hex(zeroblob(200000))", kBound - 200000,
         wire::kOutOfMemory},
        {"a short value with none", wire::kQueryValue, "select 42", kBound, "42"},
    };
    for (const Case& c : cases) {
        auto account = std::make_shared<wire::MemoryAccount>(kBound);
        account->Take(c.heldBefore);
        wire::RequestControl control;
        control.SetAccount(account);
        const Message reply = m_executor.ServeInTime({c.command, c.argument, {}}, control).value_or(Message{});
        EXPECT_EQ(reply.argument, c.reply) << c.name;
        if (c.reply != wire::kOutOfMemory) {
            EXPECT_GT(account->Held(), c.heldBefore) << c.name << ": what was built did not count";
        }
        control.Sent();
        EXPECT_EQ(account->Held(), c.heldBefore) << c.name;
    }
}

// Connections are opened ahead by the executor's own thread: a request finds one ready instead of opening
// one on the thread that serves it, and no more are opened than the most allowed.
TEST_F(RequestExecutorTest, SpareConnectionsAreOpenedAheadOffTheServingThread) {
    std::mutex lock;
    std::vector<std::unique_ptr<CAdoDatabase>> opened;
    std::vector<std::thread::id> openers;
    const auto openedCount = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        return opened.size();
    };
    const auto waitFor = [&](std::size_t count) {
        for (int i = 0; i < 500 && openedCount() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return openedCount();
    };
    // A file the service's connections share, as its own are.
    CAdoDatabase first;
    first.m_bSharedInProcess = true;
    nettest::OpenSystemDatabase(first, m_folder.File("shared.db"));
    // Declared after what its connections are kept in: its opener is joined first.
    wire::RequestExecutor executor{first, m_guard, "", 1u << 20};
    executor.SetConnect(
        [&]() -> CAdoDatabase* {
            auto db = std::make_unique<CAdoDatabase>();
            db->m_bSharedInProcess = true;
            if (!db->Connect(kDbAccessOdbc, m_folder.File("shared.db"), "", "Admin",
                             crypto::BuiltInSecret(crypto::Secret::DatabasePassword))) {
                return nullptr;
            }
            const std::lock_guard<std::mutex> hold(lock);
            openers.push_back(std::this_thread::get_id());
            opened.push_back(std::move(db));
            return opened.back().get();
        },
        3, 2);
    // Two free before any request: one more than the first.
    EXPECT_EQ(waitFor(1), 1u);
    // A request that computes long takes one of them, and another is opened to keep two free: three in all,
    // the most.
    std::vector<std::string> pages;
    for (int i = 0; i < 150; ++i) {
        pages.push_back("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values ('R','W','P','" +
                        std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)");
    }
    ASSERT_TRUE(first.ExecuteBatch(pages)) << first.m_strError;
    wire::RequestControl control;
    std::thread::id server;
    std::thread worker([&] {
        server = std::this_thread::get_id();
        executor.ServeInTime({wire::kQueryValue, "select count(*) from ad03 a, ad03 b, ad03 c, ad03 d", {}}, control);
    });
    EXPECT_EQ(waitFor(2), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(openedCount(), 2u);
    control.Cancel({});
    worker.join();
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(std::count(openers.begin(), openers.end(), server), 0);
}

} // namespace
