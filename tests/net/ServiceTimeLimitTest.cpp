// The service's statements on its workers: one past its time is stopped and answered with the reason,
// while other clients are answered and the database is free again afterwards.
#include "net/server/RequestExecutor.h"
#include "net/server/ServiceHost.h"
#include "platform/text/Gbk.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/WirePeer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kTables = {"AD01", "AD02", "AD03", "AS01", "AT01", "TJBGL"};
constexpr int kPages = 150;

class ServiceTimeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::EnsureCoreApp();
        nettest::OpenSystemDatabase(m_db, m_folder.File("service.db"));
        std::vector<std::string> rows;
        for (int i = 0; i < kPages; ++i) {
            rows.push_back("insert into AD03 (RID, WID, PID, ID, WJM, BZ, LRR, WJDX, RQ, LX) values ('R', 'W', 'P', '" +
                           std::to_string(i) + "', 'page', '', 'admin', '1', #2024-01-01#, 1)");
        }
        ASSERT_TRUE(m_db.ExecuteBatch(rows)) << m_db.m_strError;
        ASSERT_TRUE(m_db.m_pConnection->RestrictToOwnDatabase(true));
        m_executor.SetStatementTimeLimit(1500ms);
        wire::HostLimits limits;
        limits.sweepPeriod = 3600s;
        m_host = std::make_unique<wire::ServiceHost>(
            [this](const wire::Message& request) { return m_executor.ServeInTime(request); }, limits);
        m_host->SetAllowedClients({*net::Cidr::Parse("127.0.0.0/8")});
        net::ListenFailure failure{};
        ASSERT_TRUE(m_host->Listen("127.0.0.1", 0, failure));
    }

    nettest::Folder m_folder;
    CAdoDatabase m_db;
    wire::StatementGuard m_guard{kTables};
    wire::RequestExecutor m_executor{m_db, m_guard, "", 1u << 20};
    std::unique_ptr<wire::ServiceHost> m_host;
};

TEST_F(ServiceTimeLimit, AStatementPastItsTimeIsStoppedWhileAnotherClientIsAnswered) {
    std::string longReply;
    std::string goodReply;
    bool goodFirst = false;
    std::string afterwards;
    ASSERT_TRUE(nettest::WhileServing([&] {
        net::Socket heavy = nettest::DialFrom("127.0.0.2", m_host->Port());
        net::Socket good = nettest::DialFrom("127.0.0.3", m_host->Port());
        nettest::SendText(heavy.Fd(), "206|select count(*) from AD03 a, AD03 b, AD03 c, AD03 d");
        std::this_thread::sleep_for(100ms);
        nettest::SendText(good.Fd(), "210|0.0.0.1");
        wire::FrameParser goodParser(1024);
        if (auto event = nettest::Receive(good.Fd(), goodParser, 5000ms)) {
            goodReply = event->text;
            goodFirst = !net::WaitReadable(heavy.Fd(), 0ms);
        }
        wire::FrameParser heavyParser(1024);
        if (auto event = nettest::Receive(heavy.Fd(), heavyParser, 10000ms)) {
            longReply = text::GbkToUtf8(event->text).value_or("<not GBK>");
        }
        // The worker and the database are free again.
        nettest::SendText(heavy.Fd(), "206|select count(*) from AD03");
        if (auto event = nettest::Receive(heavy.Fd(), heavyParser, 5000ms)) {
            afterwards = event->text;
        }
    }));
    EXPECT_EQ(goodReply, "211|0");
    EXPECT_TRUE(goodFirst);
    EXPECT_EQ(longReply, std::string("207|") + wire::kStatementTimedOut);
    EXPECT_EQ(afterwards, "207|" + std::to_string(kPages));
}

// With hundreds of long statements the event loop that watches the requests waits long for a processor
// itself: a statement that computes long steps its own thread down a little as it goes, with no loop
// running, and the watch later takes it the rest of the way. The one writer, whom the other writers wait
// for, is not stepped down.
TEST_F(ServiceTimeLimit, AStatementThatComputesLongStepsItsOwnThreadDownButTheWriterDoesNot) {
    struct Case {
        int command;
        const char* statement;
        int stepped; // how far below its start the thread runs when the statement has ended
    } cases[] = {
        {wire::kQueryValue, "select count(*) from AD03 a, AD03 b, AD03 c, AD03 d", wire::RequestControl::kFirstStep},
        {wire::kExecute, "update AD03 set BZ = 'x' where ID in (select a.ID from AD03 a, AD03 b, AD03 c, AD03 d)", 0},
    };
    for (const Case& c : cases) {
        wire::RequestControl control;
        int before = 0;
        int after = 0;
        int watched = 0;
        std::thread worker([&] {
            control.RunningOnThisThread();
            before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
            m_executor.ServeInTime({c.command, c.statement, {}}, control);
            after = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
            // The watch lowers it to its own level below the start, not that much below the step.
            control.LowerPriority();
            watched = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
            control.Finished();
        });
        worker.join();
        EXPECT_EQ(after, std::min(before + c.stepped, 19)) << c.statement;
        EXPECT_EQ(watched, std::min(before + wire::RequestControl::kLowered, 19)) << c.statement;
    }
}

TEST_F(ServiceTimeLimit, AWriteStoppedForItsTimeLeavesNothingBehind) {
    const wire::Message reply = m_executor
                                    .ServeInTime({wire::kExecuteBatch,
                                                  "delete from AD03 where ID = '0'|update AD03 set BZ = 'x' where "
                                                  "ID in (select a.ID from AD03 a, AD03 b, AD03 c, AD03 d)",
                                                  {}})
                                    .value_or(wire::Message{});
    EXPECT_EQ(reply.argument, wire::kStatementTimedOut);
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD03"), std::to_string(kPages));
    EXPECT_FALSE(m_db.m_pConnection->InTransaction());
}

TEST_F(ServiceTimeLimit, AWriteKeptWaitingForItsTurnIsToldTheDatabaseIsBusyAndChangesNothing) {
    m_executor.SetStatementTimeLimit(4s);
    m_executor.SetWriteWaitLimit(300ms);
    std::atomic<bool> heavyDone{false};
    std::string heavyReply;
    std::thread heavy([&] {
        heavyReply = m_executor
                         .ServeInTime({wire::kExecute,
                                       "update AD03 set BZ = 'x' where ID in (select a.ID from AD03 a, AD03 b, AD03 c, "
                                       "AD03 d)",
                                       {}})
                         .value_or(wire::Message{})
                         .argument;
        heavyDone = true;
    });
    std::this_thread::sleep_for(300ms);
    const wire::Message busy =
        m_executor.ServeInTime({wire::kExecute, "delete from AD03", {}}).value_or(wire::Message{});
    // Told long before the write ahead of it is over.
    EXPECT_FALSE(heavyDone.load());
    heavy.join();
    EXPECT_EQ(busy.command, wire::kExecuteReply);
    EXPECT_EQ(busy.argument, wire::kDatabaseBusy);
    EXPECT_EQ(heavyReply, wire::kStatementTimedOut);
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD03"), std::to_string(kPages));
}

} // namespace
