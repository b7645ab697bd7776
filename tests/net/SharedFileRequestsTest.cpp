// The service's requests on a file its connections share in the write-ahead log's mode: the log is copied
// into the file after the last request to end has been answered, and a writer held at the log's gate still
// has its whole write wait for the turn once past it.
#include "common/db/RequestFields.h"
#include "net/server/LogCopier.h"
#include "net/server/RequestExecutor.h"
#include "tests/net/NetTestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kTables = {"AD01", "AD02", "AD03", "AS01", "AT01", "TJBGL"};

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class SharedFileRequests : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(schema::CreateEmptyDatabase(m_path, "cipher-of-1", error)) << error;
        std::vector<CAdoDatabase*> databases;
        for (CAdoDatabase& db : m_dbs) {
            db.m_bSharedInProcess = true;
            ASSERT_TRUE(
                db.Connect(kDbAccessOdbc, m_path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
                << db.m_strError;
            databases.push_back(&db);
        }
        std::vector<std::string> rows;
        for (int i = 0; i < 150; ++i) {
            rows.push_back("insert into AD03 (RID, WID, PID, ID, WJM, BZ, LRR, WJDX, RQ, LX) values ('R', 'W', 'P', '" +
                           std::to_string(i) + "', 'page', '', 'admin', '1', #2024-01-01#, 1)");
        }
        ASSERT_TRUE(m_dbs[0].ExecuteBatch(rows)) << m_dbs[0].m_strError;
        m_executor = std::make_unique<wire::RequestExecutor>(databases, m_guard, "", 64u << 20);
        m_executor->SetStatementTimeLimit(30s);
    }

    std::string Store(int row, std::size_t bytes) {
        BlobRequest request;
        request.strRowQuery = "select * from at01 where 1=0";
        request.arrValues = {{"XH", std::to_string(row)},
                             {"TID", "T" + std::to_string(row)},
                             {"TMC", "表"},
                             {"QX", "0"},
                             {"LX", "0"},
                             {"TCRC", ""}};
        request.strBlobColumn = "SJ";
        return m_executor
            ->ServeInTime(wire::Message{wire::kWriteBlob, BuildBlobRequest(request), wire::Bytes(bytes, 7)})
            .value_or(wire::Message{})
            .argument;
    }

    nettest::Folder m_folder;
    const std::string m_path = m_folder.File("shared.db");
    std::array<CAdoDatabase, 3> m_dbs;
    wire::StatementGuard m_guard{kTables};
    std::unique_ptr<wire::RequestExecutor> m_executor;
};

TEST_F(SharedFileRequests, TheLastRequestIsAnsweredBeforeItsLogGoesIntoTheFileWhichIsEmptiedAfterwards) {
    constexpr std::size_t kBlob = 32u << 20;
    const std::uintmax_t before = FileSize(m_path);
    // The only request: the last to end.
    ASSERT_EQ(Store(1, kBlob), "1");
    // Answered while what it wrote is in the log alone: copied neither inside its commit nor before its reply.
    EXPECT_LT(FileSize(m_path), before + kBlob / 2);
    EXPECT_GE(FileSize(m_path + "-wal"), kBlob);
    // Then copied, and the log emptied.
    for (int i = 0; i < 600 && FileSize(m_path + "-wal") > 0; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(FileSize(m_path + "-wal"), 0u);
    EXPECT_GE(FileSize(m_path), before + kBlob);
    EXPECT_EQ(m_executor
                  ->ServeInTime(
                      {wire::kQueryValue, "select count(*) from at01 where length(sj)=" + std::to_string(kBlob), {}})
                  ->argument,
              "1");
}

TEST_F(SharedFileRequests, AWriterHeldAtTheLogsGateHasItsWholeWriteWaitPastIt) {
    m_executor->SetLogGate(1u << 20, 2s);
    m_executor->SetWriteWaitLimit(2s);
    // A log past the gate's limit, written beside the service's requests.
    ASSERT_TRUE(m_dbs[0].Execute("insert into AT01 (XH, TID, TMC, QX, LX, SJ) values (1, 'T1', 'x', '0', '0', "
                                 "zeroblob(2097152))"))
        << m_dbs[0].m_strError;
    ASSERT_GE(FileSize(m_path + "-wal"), 2u << 20);
    // A long reader and a long writer, each until it is called off.
    wire::RequestControl reading;
    wire::RequestControl writing;
    std::string readerReply;
    std::string writerReply;
    std::thread reader([&] {
        readerReply =
            m_executor
                ->ServeInTime({wire::kQueryValue, "select count(*) from AD03 a, AD03 b, AD03 c, AD03 d, AD03 e", {}},
                              reading)
                .value_or(wire::Message{})
                .argument;
    });
    std::thread writer([&] {
        writerReply = m_executor
                          ->ServeInTime({wire::kExecute,
                                         "update AD03 set BZ = 'x' where ID in (select a.ID from AD03 a, AD03 b, "
                                         "AD03 c, AD03 d, AD03 e)",
                                         {}},
                                        writing)
                          .value_or(wire::Message{})
                          .argument;
    });
    std::this_thread::sleep_for(500ms);
    // A short request ends beside them and finds the log past the limit: the gate closes. The next writer waits
    // there for the gate's whole wait (none of the running ones ends): the reader is stopped then and told why,
    // and the long writer, which holds no old view of the log, is waited for past the gate for its turn.
    EXPECT_EQ(m_executor->ServeInTime({wire::kQueryValue, "select count(*) from AD01", {}})->argument, "0");
    const auto asked = std::chrono::steady_clock::now();
    std::thread callOff([&] {
        // Past the gate's wait and within the write wait after it.
        std::this_thread::sleep_until(asked + 3s);
        writing.Cancel("called off");
    });
    const std::string stored = m_executor->ServeInTime({wire::kExecute, "delete from AD01", {}})->argument;
    const auto waited = std::chrono::steady_clock::now() - asked;
    callOff.join();
    reading.Cancel("called off");
    reader.join();
    writer.join();
    EXPECT_EQ(stored, "1") << "told busy after "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    EXPECT_GE(waited, 2900ms) << "it did not wait for the writer";
    EXPECT_EQ(writerReply, "called off");
    EXPECT_EQ(readerReply, wire::kReadStopped);
}

TEST(LogCopier, ItsEndCallsOffTheCopyUnderWayAndDropsThoseNotBegun) {
    std::atomic<bool> interrupted{false};
    std::atomic<bool> begun{false};
    std::atomic<bool> secondRan{false};
    {
        wire::LogCopier copier;
        copier.Post(
            [&] {
                begun = true;
                // A copy that goes on until it is interrupted (at most 10 s here).
                for (int i = 0; i < 1000 && !interrupted; ++i) {
                    std::this_thread::sleep_for(10ms);
                }
            },
            [&] { interrupted = true; });
        copier.Post([&] { secondRan = true; }, [] {});
        for (int i = 0; i < 500 && !begun; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(begun);
    }
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(secondRan);
}

} // namespace
