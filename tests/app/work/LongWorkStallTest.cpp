// The watchdog of the window thread: a block is a stall; behind the runner's wait window the looser limit holds,
// for the wait window itself must keep painting.
#include "app/work/LongWork.h"
#include "app/work/ProgramPagesLook.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class LongWorkStallTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(LongWorkStallTest, ABlockIsAStallUnlessTheRunnersWindowShowsAndKeepsPainting) {
    struct Row {
        const char* name;
        bool runner;
        std::chrono::milliseconds block;
        std::chrono::milliseconds showAfter;
        bool stall;
    };
    const Row rows[] = {
        {"no runner", false, 400ms, 0ms, true},
        {"behind the runner's window", true, 400ms, 0ms, false},
        {"the runner's window frozen", true, 1500ms, 0ms, true},
        // The window's timer cannot fire while the slice holds the thread: nothing shows.
        {"a slice longer than the window's delay", true, 400ms, 200ms, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apptest::StallCheck stalls;
        if (row.runner) {
            LongWork work("正在保存，请稍候...");
            work.ShowAfter(row.showAfter).InSlices([&row](ui::WorkMonitor&) {
                std::this_thread::sleep_for(row.block);
            });
        } else {
            std::this_thread::sleep_for(row.block);
        }
        const std::vector<std::string> lines = stalls.OwnStalls();
        ASSERT_EQ(lines.size(), row.stall ? 1u : 0u) << (lines.empty() ? "" : lines[0]);
        if (row.runner && row.stall) {
            EXPECT_NE(lines[0].find("长任务 正在保存，请稍候..."), std::string::npos) << lines[0];
        }
        if (row.runner && row.stall && row.showAfter == 0ms) {
            EXPECT_NE(lines[0].find("; 等待窗口: 正在保存，请稍候...;"), std::string::npos) << lines[0];
        }
    }
}

} // namespace

// A worker that has told its end may still take long to exit (on a busy machine it waits for a CPU after waking the
// window thread): the window thread takes the result and goes on without waiting for the exit.
TEST_F(LongWorkStallTest, TheWindowThreadDoesNotWaitForAFinishedWorkerToExit) {
    struct SlowExit {
        ~SlowExit() { std::this_thread::sleep_for(apptest::StallCheck::kHeavyStep); }
    };
    apptest::StallCheck stalls;
    const int result = LongWork("正在读取，请稍候...").OnWorker([](ui::WorkMonitor&) {
        thread_local SlowExit exit;
        (void)exit;
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(stalls.NoStall());
}

namespace {

// A file of a few pages the test maps as the program maps a library of its own, read-only.
class MappedFile {
public:
    explicit MappedFile(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
        const std::string bytes(kBytes, 'p');
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(m_fd) == 0) {
            void* map = ::mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE, m_fd, 0);
            m_map = map == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(map);
        }
        for (std::size_t at = 0; m_map != nullptr && at < kBytes; at += 4096) {
            (void)*static_cast<const volatile unsigned char*>(m_map + at);
        }
    }
    ~MappedFile() {
        if (m_map != nullptr) {
            ::munmap(const_cast<unsigned char*>(m_map), kBytes);
        }
        ::close(m_fd);
        std::filesystem::remove(m_path);
    }

    // Whether the memory holds some or all of its pages.
    std::size_t PagesInMemory() const {
        std::vector<unsigned char> resident(kBytes / 4096);
        if (m_map == nullptr || ::mincore(const_cast<unsigned char*>(m_map), kBytes, resident.data()) != 0) {
            return 0;
        }
        return static_cast<std::size_t>(
            std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
    }
    static constexpr std::size_t Pages() { return kBytes / 4096; }

    // Lets the memory go of every page, as the kernel does under a work that streams gigabytes through its cache.
    bool PushOut() const {
        return m_map != nullptr && ::madvise(const_cast<unsigned char*>(m_map), kBytes, MADV_DONTNEED) == 0 &&
               ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && PagesInMemory() == 0;
    }

private:
    static constexpr std::size_t kBytes = 8 * 4096;
    std::filesystem::path m_path;
    int m_fd = -1;
    const unsigned char* m_map = nullptr;
};

} // namespace

// A work that pushes the program's pages out of memory (a restore writes gigabytes through the cache) does not leave
// the window thread to wait for them behind its writes: what was in memory when it began is back when it hands back,
// and only that.
TEST_F(LongWorkStallTest, PagesOfTheProgramThatTheWorkPushedOutAreBackWhenItEnds) {
    const MappedFile inMemory("velm_pages_in_");
    const MappedFile outBefore("velm_pages_out_");
    if (!outBefore.PushOut()) {
        GTEST_SKIP() << "the memory keeps the pages of files here (a memory file system)";
    }
    // A work that ends before the look is due pays for none (a record's read is as quick as the look would be).
    {
        QThreadPool threads;
        const std::size_t before = ProgramPagesLook::Looks();
        ProgramPagesLook::Begin(threads, std::chrono::minutes(1))->End();
        threads.waitForDone();
        EXPECT_EQ(ProgramPagesLook::Looks(), before);
    }
    bool pushed = false;
    LongWork("正在还原数据，请稍候...").OnWorker([&](ui::WorkMonitor&) {
        // A work that runs long: the look at the pages is taken beside it before it pushes them out.
        const std::size_t looks = ProgramPagesLook::Looks();
        for (int i = 0; i < 1000 && ProgramPagesLook::Looks() == looks; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pushed = inMemory.PushOut();
    });
    ASSERT_TRUE(pushed);
    EXPECT_EQ(inMemory.PagesInMemory(), MappedFile::Pages()) << "pushed out by the work";
    EXPECT_EQ(outBefore.PagesInMemory(), 0u) << "out of memory before the work";
}
