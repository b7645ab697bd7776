/*
 * Tests how Scanner copes with a helper process that hangs, exits, talks nonsense or answers late,
 * by putting a shell script in the helper's place. The fixture writes encoded frames to a file and
 * a script that prints them, then names that script as the helper program. The script does not
 * look at what it is asked, so the answers must be listed in the order in which the scanner's
 * calls will take them. Marker files left by the script tell a test whether the process was
 * started, ended or left to run out. The helper program, answer limit and extra options are set
 * outside any Scanner, so the fixture resets them around each test.
 */
#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/scan/Scanner.h"
#include "platform/sys/turns/ShortTurns.h"
#include "tests/platform/sys/TaskTurn.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sane/sane.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A helper that says what it is given, whatever it is asked, and then stops talking: it either stays
// (a backend that hangs) or ends.
class FakeHelper : public ::testing::Test {
protected:
    enum class Then { Hang, Exit3 };

    // Extra options would lengthen the configure command, and CommandsUpToTheScan counts on there
    // being none.
    void SetUp() override { scan::SetExtraOptions({}); }

    // The program and the limit outlive the test, so the next one would otherwise start with this
    // test's script and waiting time.
    void TearDown() override {
        scan::SetHelperProgram(std::string(VELM_PROGRAM_DIR) + "/velm-scan");
        scan::SetAnswerLimit(scan::kAnswerLimit);
    }

    // Must be called before the scanner opens, since that is when the script is started. Nothing
    // runs yet when this returns.
    void Use(const std::vector<Bytes>& answers, Then then) {
        std::ofstream out(m_dir.File("answers"), std::ios::binary);
        for (const Bytes& answer : answers) {
            out.write(reinterpret_cast<const char*>(answer.data()), static_cast<std::streamsize>(answer.size()));
        }
        out.close();
        const std::string script = m_dir.File("fake-scan");
        // The shell writes its own process id to "pid" and adds one newline to "starts" at each
        // start, so that file's length is the number of starts. "slept" appears only if the sleep
        // ran to its end. The ending variant first swallows the expected commands with head and
        // then exits with 3. The stream is a temporary, so the script is closed by the end of the
        // statement; Linux refuses to execute a file that is still open for writing.
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << m_dir.File("pid") << "'\necho >> '" << m_dir.File("starts")
                              << "'\ncat '" << m_dir.File("answers") << "'\n"
                              << (then == Then::Hang
                                      ? "sleep 30\necho >'" + m_dir.File("slept") + "'\n"
                                      : "head -c " + std::to_string(CommandsUpToTheScan()) + " >/dev/null\nexit 3\n");
        ::chmod(script.c_str(), 0755);
        scan::SetHelperProgram(script);
    }

    // Says the first answers at once and the later ones only after a pause, then hangs.
    void UseWithPause(const std::vector<Bytes>& first, const std::vector<Bytes>& later, int seconds) {
        const auto write = [](const std::string& path, const std::vector<Bytes>& answers) {
            std::ofstream out(path, std::ios::binary);
            for (const Bytes& answer : answers) {
                out.write(reinterpret_cast<const char*>(answer.data()), static_cast<std::streamsize>(answer.size()));
            }
        };
        write(m_dir.File("answers"), first);
        write(m_dir.File("later"), later);
        const std::string script = m_dir.File("fake-scan");
        // This script writes no "pid", "starts" or "slept", so HelperGone has nothing to go by
        // after it.
        std::ofstream(script) << "#!/bin/sh\ncat '" << m_dir.File("answers") << "'\nsleep " << seconds << "\ncat '"
                              << m_dir.File("later") << "'\nsleep 30\n";
        ::chmod(script.c_str(), 0755);
        scan::SetHelperProgram(script);
    }

    // The bytes of what the scanner says up to the start of a scan: the helper that ends takes them first,
    // as a real one would, so that it is not gone before it is spoken to.
    static std::size_t CommandsUpToTheScan() {
        // The values must match what OpenAndConfigure sends. With a count too high, head would go
        // on waiting for bytes and the exit would not come; with one too low, the script could end
        // while a command is still on its way.
        return scan::EncodeOpen("test:0").size() + scan::EncodeConfigure({true, 200, {}}).size() +
               scan::EncodeFrame(scan::Message::Start, {}).size();
    }

    // Whether the helper's process is gone (ended and waited for), and was ended rather than left to end.
    bool HelperGone() {
        // The file exists once the script has slept its 30 seconds undisturbed, which means nobody
        // ended it.
        if (std::ifstream(m_dir.File("slept")).good()) {
            return false;
        }
        std::ifstream in(m_dir.File("pid"));
        int pid = 0;
        // A missing or empty file means the script did not get as far as its first line. Zero and
        // negative numbers are kept from kill, which takes them for process groups.
        if (!(in >> pid) || pid <= 0) {
            return false;
        }
        // Signal 0 delivers nothing and only asks whether the process exists. An ended process
        // that nobody has waited for still exists, so ESRCH proves both the end and the wait.
        return ::kill(pid, 0) != 0 && errno == ESRCH;
    }

    static Bytes Good(scan::SaneCall call) { return scan::EncodeStatus({call, SANE_STATUS_GOOD, ""}); }
    // Started, the device open and configured.
    static std::vector<Bytes> Ready() {
        // The first answer is taken when the helper starts, the second by Open and the third by
        // Configure. A list for a longer exchange continues from here.
        return {Good(scan::SaneCall::Init), Good(scan::SaneCall::Open), Good(scan::SaneCall::ControlOption)};
    }
    // The first half of a colour frame of 100 x 10.
    static std::vector<Bytes> HalfAFrame() {
        std::vector<Bytes> answers = Ready();
        answers.push_back(scan::EncodeParameters({SANE_FRAME_RGB, 1, 300, 100, 10, 8}));
        answers.push_back(scan::EncodeFrame(scan::Message::Bytes, Bytes(1500, 0x40)));
        return answers;
    }

    // Configure is not tried when Open fails, so the error is that of the first step that went
    // wrong.
    bool OpenAndConfigure(scan::Scanner& scanner, std::string& error) {
        return scanner.Open("test:0", error) && scanner.Configure({true, 200}, error);
    }

    adotest::TempDir m_dir;
};

TEST_F(FakeHelper, AHelperThatStopsAnsweringIsEndedAndTheCallFails) {
    constexpr char kHung[] = "扫描仪没有响应，扫描程序已被结束";
    // Seconds: on a busy machine a helper that works may take a good part of one to answer.
    scan::SetAnswerLimit(std::chrono::seconds(2));
    {
        // SANE hangs while it starts.
        Use({}, Then::Hang);
        // There is no answer at all, so Open already fails on the helper's start and not on the
        // device.
        scan::Scanner scanner;
        std::string error;
        EXPECT_FALSE(scanner.Open("test:0", error));
        EXPECT_EQ(error, kHung);
        EXPECT_FALSE(scanner.IsOpen());
        EXPECT_TRUE(HelperGone());
    }
    {
        // The backend hangs in the middle of a frame.
        Use(HalfAFrame(), Then::Hang);
        scan::Scanner scanner;
        std::string error;
        ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
        scan::Page page;
        EXPECT_FALSE(scanner.ScanPage(page, error));
        EXPECT_EQ(error, kHung);
        EXPECT_EQ(scanner.LastStatus(), SANE_STATUS_IO_ERROR);
        // The half that did arrive is not passed off as a page.
        EXPECT_TRUE(page.pixels.empty());
        EXPECT_FALSE(scanner.IsOpen());
        EXPECT_TRUE(HelperGone());
        // The device has to be opened again.
        EXPECT_FALSE(scanner.ScanPage(page, error));
        EXPECT_EQ(error, "设备没有打开：" + scan::StatusText(SANE_STATUS_INVAL));
    }
    {
        // Listing the devices hangs.
        Use({Good(scan::SaneCall::Init)}, Then::Hang);
        // A list has no room for an error, so a hang looks like having no devices. Initialise is
        // asked afterwards and has to give the reason.
        EXPECT_TRUE(scan::Devices(true).empty());
        std::string error;
        EXPECT_FALSE(scan::Initialise(error));
        EXPECT_EQ(error, kHung);
        EXPECT_TRUE(HelperGone());
    }
}

TEST_F(FakeHelper, AHelperThatEndsOrTalksNonsenseMidScanIsAnErrorNotAWait) {
    struct Case {
        const char* name;
        std::vector<Bytes> answers;
        Then then;
        std::string error;
    };
    std::vector<Bytes> cutShort = HalfAFrame();
    // The header announces 16 bytes (0x10) and a single one follows before the script ends.
    cutShort.push_back({'B', 0x10, 0x00, 0x00, 0x00, 0x01});
    std::vector<Bytes> nonsense = Ready();
    nonsense.push_back({'?', 'x', 'y'});
    std::vector<Bytes> wrongAnswer = Ready();
    // A well-formed frame, but the answer to a cancel nobody sent, at the point where the scan's
    // own answer is due.
    wrongAnswer.push_back(Good(scan::SaneCall::Cancel));
    // Where the helper ends decides the error. After a whole protocol frame the exit code is
    // reported, even though the picture is half done; inside a protocol frame the text is the same
    // as for nonsense.
    const Case cases[] = {
        {"ends mid-frame", HalfAFrame(), Then::Exit3, "扫描程序意外结束（退出码3）"},
        {"ends inside a frame's bytes", cutShort, Then::Exit3, "扫描程序的回答无法识别"},
        {"no frame", nonsense, Then::Hang, "扫描程序的回答无法识别"},
        {"the answer to another command", wrongAnswer, Then::Hang, "扫描程序的回答无法识别"},
    };
    // Long enough that only the helper's own doing can end the scan.
    scan::SetAnswerLimit(std::chrono::minutes(2));
    for (const Case& c : cases) {
        Use(c.answers, c.then);
        scan::Scanner scanner;
        std::string error;
        ASSERT_TRUE(OpenAndConfigure(scanner, error)) << c.name << ": " << error;
        scan::Page page;
        EXPECT_FALSE(scanner.ScanPage(page, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(scanner.IsOpen()) << c.name;
        // The script overwrites the pid file when it starts, so this looks at the helper of the
        // current case.
        EXPECT_TRUE(HelperGone()) << c.name;
    }
}

TEST_F(FakeHelper, CancellingFromAnotherThreadEndsAScanThatWaits) {
    Use(HalfAFrame(), Then::Hang);
    scan::SetAnswerLimit(std::chrono::minutes(2));
    scan::Scanner scanner;
    std::string error;
    ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
    // Starts as true, so the false expected below can only have come from ScanPage.
    bool scanned = true;
    std::string scanError;
    std::thread scanning([&] {
        scan::Page page;
        scanned = scanner.ScanPage(page, scanError);
    });
    // A cancel sent before the scan has begun would test something else, so this waits for it, for
    // 20000 rounds of at least 1 ms, or some 20 seconds. If the scan never begins, the loop still
    // ends and the checks below decide.
    for (int i = 0; i < 20000 && !scanner.IsScanning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scanner.Cancel();
    // The two results are plain variables, so they may be read only after the join.
    scanning.join();
    EXPECT_FALSE(scanned);
    EXPECT_EQ(scanError, "扫描已取消");
    EXPECT_EQ(scanner.LastStatus(), SANE_STATUS_CANCELLED);
    EXPECT_TRUE(HelperGone());
}

// One script serves both scanners here. After the first is ready, its answers are for that
// scanner's close, a refused open of "test:9" and a good open of "test:0".
TEST_F(FakeHelper, AClosedDeviceLeavesItsHelperForTheNextOpen) {
    std::vector<Bytes> answers = Ready();
    answers.push_back(Good(scan::SaneCall::Close));
    answers.push_back(scan::EncodeStatus({scan::SaneCall::Open, SANE_STATUS_INVAL, "test:9"}));
    answers.push_back(Good(scan::SaneCall::Open));
    Use(answers, Then::Hang);
    scan::SetAnswerLimit(std::chrono::seconds(2));
    std::string error;
    {
        // This scanner is not closed explicitly: leaving the scope has to close the device without
        // ending the helper.
        scan::Scanner scanner;
        ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
    }
    scan::Scanner scanner;
    EXPECT_FALSE(scanner.Open("test:9", error));
    EXPECT_EQ(error, "test:9：" + scan::StatusText(SANE_STATUS_INVAL));
    // A refused device does not cost the helper: the same process answers this second open.
    EXPECT_TRUE(scanner.Open("test:0", error)) << error;
    std::ifstream starts(m_dir.File("starts"));
    // One byte means one start, so the second scanner was served by the first one's process.
    EXPECT_EQ(std::distance(std::istreambuf_iterator<char>(starts), std::istreambuf_iterator<char>()), 1);
    scanner.Close();
    // Another helper program: the kept one is not it.
    scan::SetHelperProgram(m_dir.File("nowhere/velm-scan"));
    EXPECT_FALSE(scanner.Open("test:0", error));
}

// A click ends its scan with a cancel and a close: neither waits for the helper, whose answers the next open takes
// before its own, each checked.
TEST_F(FakeHelper, CancelAndCloseDoNotWaitForTheHelperAndTheNextOpenTakesTheirAnswers) {
    constexpr int kPauseSeconds = 3;
    struct Case {
        const char* name;
        std::vector<Bytes> later;
        bool opens;
    };
    // In the second case the open's answer stands where the close's is due. Answers are matched in
    // order, so the open fails although an answer to it did arrive.
    const Case cases[] = {
        {"the answers in order",
         {Good(scan::SaneCall::Cancel), Good(scan::SaneCall::Close), Good(scan::SaneCall::Open)},
         true},
        {"the close's answer missing", {Good(scan::SaneCall::Cancel), Good(scan::SaneCall::Open)}, false},
    };
    for (const Case& c : cases) {
        UseWithPause(Ready(), c.later, kPauseSeconds);
        // Twelve seconds, far above the pause of three, so the open waits for the late answers
        // instead of giving the helper up.
        scan::SetAnswerLimit(std::chrono::seconds(kPauseSeconds * 4));
        scan::Scanner scanner;
        std::string error;
        ASSERT_TRUE(OpenAndConfigure(scanner, error)) << c.name << ": " << error;
        const auto start = std::chrono::steady_clock::now();
        scanner.Cancel();
        scanner.Close();
        // Whole seconds divide as integers, so 3 / 2 is 1: both calls together have less than one
        // second, while the helper stays silent for three.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kPauseSeconds) / 2) << c.name;
        EXPECT_EQ(scanner.Open("test:0", error), c.opens) << c.name << ": " << error;
        if (!c.opens) {
            EXPECT_EQ(error, "扫描程序的回答无法识别") << c.name;
        }
    }
}

TEST_F(FakeHelper, APageInFramesOfAnySizeArrivesWholeAndInPlace) {
    // 100 x 1000 in colour, sent in frames smaller and larger than what is read at once, with a status
    // frame after them in the same read.
    constexpr int kWidth = 100;
    constexpr int kLines = 1000;
    // 100 x 1000 pixels of three bytes are 300000 bytes.
    Bytes pixels(static_cast<std::size_t>(kWidth) * kLines * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The values repeat after 251 bytes, which does not fit the 300-byte line, so a line put
        // in its neighbour's place differs from what is expected.
        pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
    }
    std::vector<Bytes> answers = Ready();
    answers.push_back(scan::EncodeParameters({SANE_FRAME_RGB, 1, kWidth * 3, kWidth, kLines, 8}));
    std::size_t at = 0;
    // These four frames carry 1 + 70000 + 5 + 150000 = 220006 bytes and leave 79994 for the last
    // one. None of the borders falls on the end of a 300-byte line.
    for (std::size_t size : {std::size_t{1}, std::size_t{70000}, std::size_t{5}, std::size_t{150000}}) {
        answers.push_back(
            scan::EncodeFrame(scan::Message::Bytes, Bytes(pixels.begin() + at, pixels.begin() + at + size)));
        at += size;
    }
    answers.push_back(scan::EncodeFrame(scan::Message::Bytes, Bytes(pixels.begin() + at, pixels.end())));
    answers.push_back(scan::EncodeStatus({scan::SaneCall::Read, SANE_STATUS_EOF, ""}));
    Use(answers, Then::Hang);
    scan::SetAnswerLimit(std::chrono::seconds(2));
    scan::Scanner scanner;
    std::string error;
    ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
    scan::Page page;
    ASSERT_TRUE(scanner.ScanPage(page, error)) << error;
    EXPECT_EQ(page.width, kWidth);
    EXPECT_EQ(page.height, kLines);
    EXPECT_EQ(page.channels, 3);
    // Given both ends, equal compares the lengths too, so a page too short or too long fails here.
    EXPECT_TRUE(std::equal(page.pixels.begin(), page.pixels.end(), pixels.begin(), pixels.end()));
}

TEST_F(FakeHelper, AMissingHelperSaysWhichProgramItLacks) {
    scan::SetHelperProgram(m_dir.File("nowhere/velm-scan"));
    scan::Scanner scanner;
    std::string error;
    EXPECT_FALSE(scanner.Open("test:0", error));
    EXPECT_EQ(error, "无法启动扫描程序：" + m_dir.File("nowhere/velm-scan"));
    // Listing and initialising meet the same missing program. The list just comes back empty,
    // while Initialise names the path.
    EXPECT_TRUE(scan::Devices(true).empty());
    EXPECT_FALSE(scan::Initialise(error));
    EXPECT_EQ(error, "无法启动扫描程序：" + m_dir.File("nowhere/velm-scan"));
}

TEST_F(FakeHelper, APagesLinesAreHandedOnAsTheirBytesComeBeforeTheRest) {
    // Five of the ten lines come, then nothing.
    Use(HalfAFrame(), Then::Hang);
    scan::Scanner scanner;
    std::string error;
    ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
    scan::Page page;
    bool streaming = false;
    ASSERT_TRUE(scanner.BeginPage(page, streaming, error)) << error;
    ASSERT_TRUE(streaming);
    EXPECT_EQ(page.width, 100);
    EXPECT_EQ(page.height, 10);
    EXPECT_EQ(page.channels, 3);
    // While streaming, the page carries just its measurements, and the samples are fetched line by
    // line through PageLine.
    EXPECT_TRUE(page.pixels.empty());
    const std::uint8_t* line = scanner.PageLine(4);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(std::all_of(line, line + 300, [](std::uint8_t b) { return b == 0x40; }));
    EXPECT_TRUE(scanner.IsScanning());
    // The rest never comes.
    scan::SetAnswerLimit(std::chrono::seconds(1));
    EXPECT_EQ(scanner.PageLine(5), nullptr);
    // PageLine has no way to say why it gave null; the reason comes out here, and this call also
    // ends the scan.
    EXPECT_FALSE(scanner.FinishPage(page, error));
    EXPECT_EQ(error, "扫描仪没有响应，扫描程序已被结束");
    EXPECT_FALSE(scanner.IsScanning());
    EXPECT_TRUE(HelperGone());
}

TEST_F(FakeHelper, AThreadWaitingForTheHelperHasShortTurnsOnlyWhileItWaits) {
    if (systest::TurnOf(0) == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a thread";
    }
    // Five of the ten lines come, then nothing: the sixth is waited for until the answer limit.
    Use(HalfAFrame(), Then::Hang);
    scan::Scanner scanner;
    std::string error;
    ASSERT_TRUE(OpenAndConfigure(scanner, error)) << error;
    scan::Page page;
    bool streaming = false;
    ASSERT_TRUE(scanner.BeginPage(page, streaming, error)) << error;
    ASSERT_TRUE(streaming);
    scan::SetAnswerLimit(std::chrono::seconds(3));
    // This and the flag below are read while the other thread runs, so they are atomic. The two
    // turn values are plain and may be read only after the join.
    std::atomic<int> waiter{0};
    std::atomic<bool> done{false};
    std::uint64_t own = 0;
    std::uint64_t after = 0;
    std::thread taker([&] {
        own = systest::TurnOf(0);
        // Stored after the thread's own turn has been read, so a number other than zero also means
        // that this reading is done.
        waiter = static_cast<int>(::gettid());
        EXPECT_EQ(scanner.PageLine(5), nullptr);
        after = systest::TurnOf(0);
        done = true;
    });
    bool shortWhileWaiting = false;
    // Looks every 5 ms until the short turn is seen. If it never is, the flag ends the loop once
    // PageLine gives up at the three-second limit.
    while (!done && !shortWhileWaiting) {
        shortWhileWaiting = waiter != 0 && systest::TurnOf(waiter) == sys::kShortTurnNanoseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    taker.join();
    EXPECT_TRUE(shortWhileWaiting);
    // If the thread had short turns to begin with, seeing them during the wait would prove
    // nothing.
    EXPECT_NE(own, sys::kShortTurnNanoseconds);
    EXPECT_EQ(after, own);
}

TEST_F(FakeHelper, APageWhoseLinesAreNotItsSamplesComesWhole) {
    struct Case {
        const char* name;
        scan::ParametersMessage shape;
        std::size_t bytes;
        std::size_t pixels;
    };
    // Each case has four lines. Grey with padding sends 4 x 104 = 416 bytes for 400 pixels, and
    // 16-bit grey sends 800 bytes for 400 samples. With the height given as -1 it has to come from
    // the data: 1200 / 300 = 4.
    const Case cases[] = {
        {"grey lines with padding", {SANE_FRAME_GRAY, 1, 104, 100, 4, 8}, 416, 400},
        {"16-bit grey", {SANE_FRAME_GRAY, 1, 200, 100, 4, 16}, 800, 400},
        {"a height not known beforehand", {SANE_FRAME_RGB, 1, 300, 100, -1, 8}, 1200, 1200},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> answers = Ready();
        answers.push_back(scan::EncodeParameters(c.shape));
        answers.push_back(scan::EncodeFrame(scan::Message::Bytes, Bytes(c.bytes, 0x80)));
        answers.push_back(scan::EncodeStatus({scan::SaneCall::Read, SANE_STATUS_EOF, ""}));
        answers.push_back(Good(scan::SaneCall::Close));
        Use(answers, Then::Hang);
        scan::Scanner scanner;
        std::string error;
        ASSERT_TRUE(OpenAndConfigure(scanner, error)) << c.name << ": " << error;
        scan::Page page;
        // Starts as true, so the check below proves that BeginPage has cleared it.
        bool streaming = true;
        ASSERT_TRUE(scanner.BeginPage(page, streaming, error)) << c.name << ": " << error;
        EXPECT_FALSE(streaming) << c.name;
        EXPECT_EQ(page.height, 4) << c.name;
        EXPECT_EQ(page.pixels.size(), c.pixels) << c.name;
        // BeginPage has already read to the end here, so no FinishPage has to follow.
        EXPECT_FALSE(scanner.IsScanning()) << c.name;
    }
}

} // namespace
