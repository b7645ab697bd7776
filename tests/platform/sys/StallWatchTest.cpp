#include "platform/sys/StallWatch.h"

#include "SysTestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <fstream>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using sys::StallWatch;

StallWatch::Config Limit(std::chrono::milliseconds limit, std::string log = {}) {
    StallWatch::Config config;
    config.limit = limit;
    config.logPath = std::move(log);
    return config;
}

long long StalledMs(const std::string& line) {
    std::smatch match;
    return std::regex_search(line, match, std::regex("停顿 ([0-9]+) ms")) ? std::stoll(match[1]) : -1;
}

class StallWatchTest : public SysTest {
protected:
    void SetUp() override {
        SysTest::SetUp();
        EnsureGuiApp();
    }
};

TEST_F(StallWatchTest, ABlockedWindowThreadWritesOneLineWithPlaceAndStack) {
    const std::string log = (m_root / "stalls.log").string();
    StallWatch watch(Limit(100ms, log));
    {
        const StallWatch::Place place([] { return std::string("命令 保存"); });
        std::this_thread::sleep_for(400ms);
    }
    const std::vector<std::string> lines = watch.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(StalledMs(lines[0]), 400);
    EXPECT_NE(lines[0].find("位置: 命令 保存"), std::string::npos) << lines[0];
    // The stack was taken while the thread slept.
    EXPECT_NE(lines[0].find("nanosleep"), std::string::npos) << lines[0];
    std::ifstream file(log);
    std::string written;
    std::getline(file, written);
    EXPECT_EQ(written, lines[0]);
}

TEST_F(StallWatchTest, EventsSentStraightFromInsideABlockDoNotHideIt) {
    StallWatch watch(Limit(100ms));
    QObject target;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(10ms);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&target, &event);
    }
    EXPECT_EQ(watch.Lines().size(), 1u);
}

TEST_F(StallWatchTest, AnIdleEventLoopAndShortBlocksAreNoStall) {
    StallWatch watch(Limit(100ms));
    QEventLoop loop;
    QTimer::singleShot(20ms, [] { std::this_thread::sleep_for(10ms); });
    QTimer::singleShot(400ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(watch.Lines().empty());
}

TEST_F(StallWatchTest, ABlockWhileAWaitWindowShowsIsNoStall) {
    StallWatch watch(Limit(100ms));
    StallWatch::WaitWindowShown();
    std::this_thread::sleep_for(400ms);
    StallWatch::WaitWindowHidden();
    EXPECT_TRUE(watch.Lines().empty());
}

TEST_F(StallWatchTest, EachStallGetsItsOwnLineAndTheLoopBetweenEndsTheFirst) {
    StallWatch watch(Limit(100ms));
    std::this_thread::sleep_for(250ms);
    QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(50ms, &loop, &QEventLoop::quit);
    loop.exec();
    std::this_thread::sleep_for(250ms);
    const std::vector<std::string> lines = watch.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("位置: (事件循环)"), std::string::npos) << lines[0];
}

TEST_F(StallWatchTest, TheEnvironmentArmsTheWatchOnlyWithAPositiveLimit) {
    struct Row {
        std::optional<std::string> limit;
        long long expected; // 0: no watch
    };
    const Row rows[] = {{std::nullopt, 0}, {"", 0}, {"abc", 0}, {"0", 0}, {"-5", 0}, {"250ms", 0}, {"250", 250}};
    const ScopedEnv log(StallWatch::kLogVariable, "/tmp/x.log");
    for (const Row& row : rows) {
        const ScopedEnv limit(StallWatch::kLimitVariable, row.limit);
        const std::optional<StallWatch::Config> config = StallWatch::ConfigFromEnvironment();
        EXPECT_EQ(config ? config->limit.count() : 0, row.expected) << row.limit.value_or("(unset)");
        if (config) {
            EXPECT_EQ(config->logPath, "/tmp/x.log");
        }
    }
}

} // namespace
