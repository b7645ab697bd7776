// Work on the program's database runs on a worker: the program's connection is lent to it and refuses the
// window thread meanwhile; in network mode its requests go to the window thread, where the data channel lives.
#include "app/admin/DataDialogSupport.h"
#include "app/controls/CPercentProgressCtrl.h"
#include "app/work/LongWork.h"
#include "common/db/CAdoDatabase.h"
#include "platform/ado/Recordset.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

class DatabaseWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        m_file = std::filesystem::temp_directory_path() / ("velm_dbwork_" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(m_file);
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(m_file.string()));
        ASSERT_TRUE(m_db.Connect(kDbJet, m_file.string(), "", "Admin", ""));
        ASSERT_TRUE(
            m_db.ExecuteBatch({"create table t (id integer, name varchar(20))", "insert into t values (1,'a')"}));
    }
    void TearDown() override {
        m_db.Close();
        std::filesystem::remove(m_file);
    }

    std::filesystem::path m_file;
    CAdoDatabase m_db;
};

TEST_F(DatabaseWorkTest, TheWorkerHasTheConnectionAndTheWindowThreadIsRefusedMeanwhile) {
    const QThread* ui = QThread::currentThread();
    const QThread* ranOn = nullptr;
    std::atomic<bool> holding{false};
    std::atomic<bool> tried{false};
    bool uiServed = true;
    std::string uiError;
    // The window thread asks the database while the worker holds it.
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (holding && !tried) {
            uiServed = m_db.Execute("insert into t values (2,'ui')");
            uiError = m_db.m_strError;
            tried = true;
        }
    });
    ask.start(5);
    LongWork work("正在删除，请稍候...");
    const std::string count = work.OnDatabase(m_db, [&](ui::WorkMonitor&, CDataAccess& db) {
        ranOn = QThread::currentThread();
        EXPECT_EQ(&db, &m_db) << "a database of the process is handed over itself";
        EXPECT_TRUE(db.Execute("insert into t values (3,'worker')")) << db.m_strError;
        holding = true;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!tried && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        return db.QueryValue("select count(*) from t");
    });
    ask.stop();
    EXPECT_NE(ranOn, ui);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(uiServed) << "nothing of the window thread runs between the worker's statements";
    EXPECT_NE(uiError.find("后台任务"), std::string::npos) << uiError;
    EXPECT_EQ(count, "2");
    // Lent back: the window thread has it again.
    EXPECT_TRUE(m_db.Execute("insert into t values (4,'after')")) << m_db.m_strError;
    EXPECT_EQ(m_db.QueryValue("select count(*) from t"), "3");
}

// The data service as the program reaches it: its connection, which belongs to the window thread, and the workers'
// connections of their own, each noting the threads that asked it.
class RemoteDatabase : public CDataAccess {
protected:
    [[nodiscard]] bool DoOpenRecordset(std::string, ado::RecordsetPtr) override { return Note(true); }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>&) override { return Note(true); }
    [[nodiscard]] bool DoExecute(std::string) override {
        m_strError = "错误原因:执行超时";
        return Note(false);
    }

public:
    std::string QueryValue(std::string) override {
        Note(true);
        return "7";
    }
    bool IsRemote() const override { return true; }
    std::shared_ptr<CDataAccess> ConnectionForWorker() override {
        ++connectionsMade;
        auto own = std::make_shared<RemoteDatabase>();
        own->m_asked = m_workersAsked;
        return own;
    }

    std::set<const QThread*> Asked() const { return *m_asked; }
    std::set<const QThread*> WorkersAsked() const { return *m_workersAsked; }
    int connectionsMade = 0;

private:
    bool Note(bool result) {
        m_asked->insert(QThread::currentThread());
        return result;
    }
    std::shared_ptr<std::set<const QThread*>> m_asked = std::make_shared<std::set<const QThread*>>();
    std::shared_ptr<std::set<const QThread*>> m_workersAsked = std::make_shared<std::set<const QThread*>>();
};

TEST_F(DatabaseWorkTest, InNetworkModeTheWorkerAsksOverAConnectionOfItsOwn) {
    RemoteDatabase remote;
    const QThread* ranOn = nullptr;
    std::string failure;
    LongWork work("正在删除，请稍候...");
    const std::string value = work.OnDatabase(remote, [&](ui::WorkMonitor& monitor, CDataAccess& db) {
        ranOn = QThread::currentThread();
        EXPECT_TRUE(db.IsRemote());
        EXPECT_TRUE(db.ExecuteBatch({"delete from ad01"}, monitor));
        EXPECT_FALSE(db.Execute("delete from ad02"));
        failure = db.m_strError;
        return db.QueryValue("select count(*) from ad01");
    });
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(value, "7");
    EXPECT_EQ(failure, "错误原因:执行超时") << "the service's error comes with its answer";
    EXPECT_EQ(remote.m_strError, "错误原因:执行超时")
        << "the caller reads the work's failure on the program's database";
    EXPECT_EQ(remote.connectionsMade, 1);
    EXPECT_EQ(remote.WorkersAsked(), std::set<const QThread*>{ranOn});
    EXPECT_TRUE(remote.Asked().empty()) << "the window thread's connection carried a worker's request";
}

TEST_F(DatabaseWorkTest, ABatchBehindTheWindowFollowsItsStatementsAndKeepsTheWindowThreadFree) {
    std::vector<std::string> statements;
    for (int i = 0; i < 4; ++i) {
        statements.push_back("insert into t values (" + std::to_string(10 + i) + ",'x')");
    }
    // The batch takes long on a slow disk: longer than the watchdog allows even behind a wait window.
    longworktest::SlowAdoDatabase slow(apptest::StallCheck::kHeavyStep, "insert");
    ASSERT_TRUE(slow.Connect(kDbJet, m_file.string(), "", "Admin", ""));
    m_db.Close();
    apptest::StallCheck stalls;
    const auto batch = [](std::vector<std::string> list) {
        return [list](ui::WorkMonitor& monitor, CDataAccess& lent) { return lent.ExecuteBatch(list, monitor); };
    };
    EXPECT_TRUE(RunBehindWindow(slow, "正在删除，请稍候...", batch(statements))) << slow.m_strError;
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(slow.QueryValue("select count(*) from t"), "5");
    // A failing statement keeps none of the batch and says why.
    EXPECT_FALSE(RunBehindWindow(slow, "正在删除，请稍候...",
                                 batch({"insert into t values (20,'y')", "insert into nowhere values (1)"})));
    EXPECT_NE(slow.m_strError.find("nowhere"), std::string::npos) << slow.m_strError;
    EXPECT_EQ(slow.QueryValue("select count(*) from t"), "5");
    slow.Close();
}

TEST_F(DatabaseWorkTest, ADialogsDataWorkRunsOnAWorkerWithItsBarFollowingTheRows) {
    CPercentProgressCtrl bar;
    std::vector<int> barSeen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { barSeen.push_back(bar.GetPos()); });
    look.start(20);
    const QThread* ranOn = nullptr;
    std::atomic<bool> begun{false};
    bool tried = false;
    std::string uiError;
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (begun && !tried) {
            tried = true;
            EXPECT_FALSE(m_db.Execute("delete from t"));
            uiError = m_db.m_strError;
        }
    });
    ask.start(5);
    apptest::StallCheck stalls;
    // Each step longer than the watchdog allows, as copying one large table of a backup.
    const std::string error =
        admin::RunDataWork("正在备份数据，请稍候...", m_db, bar, {}, [&](const admin::ProgressCallback& progress) {
            ranOn = QThread::currentThread();
            begun = true;
            for (long done = 1; done <= 2; ++done) {
                std::this_thread::sleep_for(apptest::StallCheck::kHeavyStep);
                progress(done, 2);
            }
            return std::string("备份文件写入失败");
        });
    look.stop();
    ask.stop();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(error, "备份文件写入失败");
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_NE(std::find(barSeen.begin(), barSeen.end(), 50), barSeen.end()) << "the bar showed the half way";
    EXPECT_NE(uiError.find("后台任务"), std::string::npos) << "the database was the worker's meanwhile";
    EXPECT_EQ(m_db.QueryValue("select count(*) from t"), "1");
}

} // namespace

// Steps begun ahead run one after the other on one worker while the window thread goes on; a join waits only for the
// steps it names, the connection stays the worker's until the last is over, and a step's failure comes back at the
// join that covers it without keeping the next step from running.
TEST_F(DatabaseWorkTest, StepsBegunAheadShareOneWorkerAndAreJoinedStepByStep) {
    std::atomic<bool> secondMayEnd{false};
    std::atomic<bool> secondEnded{false};
    std::string first;
    std::string second;
    const QThread* firstOn = nullptr;
    const QThread* secondOn = nullptr;
    const std::size_t before = LongWork::HandOffs();
    LongWork::Ahead ahead(m_db, {[&](CDataAccess& db) {
                                     firstOn = QThread::currentThread();
                                     first = db.QueryValue("select name from t where id=1");
                                     throw std::runtime_error("the first step failed");
                                 },
                                 [&](CDataAccess& db) {
                                     secondOn = QThread::currentThread();
                                     while (!secondMayEnd) {
                                         std::this_thread::sleep_for(1ms);
                                     }
                                     second = db.QueryValue("select count(*) from t");
                                     secondEnded = true;
                                 }});
    EXPECT_EQ(LongWork::HandOffs() - before, 1u);
    {
        LongWork work("正在进行处理...");
        EXPECT_THROW(ahead.Join(work, 1), std::runtime_error);
    }
    EXPECT_EQ(first, "a");
    EXPECT_FALSE(secondEnded) << "the first join waits for the first step only";
    EXPECT_FALSE(m_db.Execute("insert into t values (2,'ui')")) << "the connection is the worker's until its last step";
    secondMayEnd = true;
    {
        LongWork work("正在打开文件，请耐心等待...");
        EXPECT_NO_THROW(ahead.Join(work, 2)) << "a failure is told once";
    }
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(second, "1");
    EXPECT_NE(firstOn, QThread::currentThread());
    EXPECT_EQ(firstOn, secondOn);
    EXPECT_TRUE(m_db.Execute("insert into t values (3,'ui')")) << m_db.m_strError;
}

// An Ahead nobody joins (its window closed before it took the reads) waits for its steps as it goes: the window thread
// finds the connection its own again.
TEST_F(DatabaseWorkTest, StepsBegunAheadAndNeverJoinedAreWaitedForAsTheyGo) {
    std::atomic<bool> ended{false};
    {
        LongWork::Ahead ahead(m_db, {[&](CDataAccess& db) {
                                  std::this_thread::sleep_for(50ms);
                                  (void)db.QueryValue("select count(*) from t");
                                  ended = true;
                              }});
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(m_db.Execute("insert into t values (2,'after')")) << m_db.m_strError;
}
