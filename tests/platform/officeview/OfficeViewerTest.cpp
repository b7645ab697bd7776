#include "platform/office/ConversionCache.h"
#include "platform/office/DocumentConverter.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/sys/DesktopOpen.h"
#include "platform/sys/files/FileWriteSeam.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WorkRunner.h"
#include "tests/platform/ado/AdoTestSupport.h"
#include "tests/platform/ui/WidgetApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const std::string kFixtures = VELM_FIXTURES_DIR "/archives/";

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A runner whose way of running the work the test decides after the viewer exists.
class ScriptedRunner : public ui::WorkRunner {
public:
    std::function<void(const ui::WorkBody&)> run;

protected:
    void Execute(const std::string&, bool, const ui::WorkBody& body, std::chrono::milliseconds) override { run(body); }
};

// The viewer with the stand-in office program and a private runtime folder.
class OfficeViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApp();
        const std::string runtime = m_dir.File("runtime");
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        office::SetConverterProgram(kFixtures + "fake-soffice.sh");
        office::OfficeViewer::SetCacheFolder(m_dir.File("pdf-cache"));
        sys::SetDesktopOpener([this](const std::string& target) {
            m_opened.push_back(target);
            return true;
        });
    }
    void TearDown() override {
        office::SetConverterProgram({});
        office::OfficeViewer::SetCacheFolder({});
        sys::SetDesktopOpener({});
    }
    // A copy of a fixture in the test folder, as the user's file.
    std::string UserFile(const std::string& name) {
        const std::string path = m_dir.File(name);
        std::filesystem::copy_file(kFixtures + name, path);
        return path;
    }

    adotest::TempDir m_dir;
    ui::MessageBoxSeam m_messages;
    std::vector<std::string> m_opened;
};

TEST_F(OfficeViewerTest, OpenShowsAWorkingCopyAndSaveWritesIt) {
    office::OfficeViewer viewer(ui::DirectRunner());
    const std::string original = UserFile("word.doc");
    ASSERT_TRUE(viewer.Invoke("Open", {original, "false"}));
    EXPECT_EQ(viewer.Pages().PageCount(), 1);
    const std::string copy = viewer.WorkingCopy();
    EXPECT_NE(copy, original);
    EXPECT_EQ(ReadAll(copy), ReadAll(original));
    EXPECT_TRUE(viewer.EditButton()->isVisibleTo(&viewer));
    viewer.EditButton()->click();
    EXPECT_EQ(m_opened, std::vector<std::string>{copy});

    // The office program changed the copy: the archive keeps the copy, the user's file stays.
    std::ofstream(copy, std::ios::app) << "edited";
    const std::string stored = m_dir.File("stored.doc");
    ASSERT_TRUE(viewer.Invoke("Save", {stored, "true"}));
    EXPECT_EQ(ReadAll(stored), ReadAll(copy));
    EXPECT_NE(ReadAll(original), ReadAll(copy));
    std::string refusal;
    EXPECT_FALSE(viewer.Save(stored, false, refusal));
    EXPECT_EQ(refusal, "文件已存在：" + stored);

    std::string text;
    std::string error;
    EXPECT_TRUE(viewer.ActiveDocumentText(text, error)) << error;
    EXPECT_EQ(text, "廉政档案测试文档\n");
    viewer.Invoke("Close", {});
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(viewer.IsOpen());
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(OfficeViewerTest, SaveIsRefusedWhileTheOfficeProgramHoldsTheCopy) {
    office::OfficeViewer viewer(ui::DirectRunner());
    ASSERT_TRUE(viewer.Open(UserFile("sheet.xls"), false));
    std::string text;
    std::string error;
    EXPECT_TRUE(viewer.ActiveDocumentText(text, error)) << error;
    EXPECT_EQ(text, "姓名职务张三局长");
    const std::string copy = viewer.WorkingCopy();
    const std::string lock = std::filesystem::path(copy).parent_path().string() + "/.~lock.sheet.xls#";
    std::ofstream(lock) << "user";
    const std::string stored = m_dir.File("stored.xls");
    EXPECT_FALSE(viewer.Save(stored, true, error));
    EXPECT_EQ(error, "请先在办公软件中保存并关闭该文档，然后再保存档案！");
    EXPECT_FALSE(std::filesystem::exists(stored));
    std::filesystem::remove(lock);
    EXPECT_TRUE(viewer.Save(stored, true, error)) << error;
}

TEST_F(OfficeViewerTest, AFileThatCannotBeConvertedIsReportedAndStillSaved) {
    office::OfficeViewer viewer(ui::DirectRunner());
    const std::string damaged = UserFile("damaged.doc");
    EXPECT_FALSE(viewer.Open(damaged, true));
    EXPECT_EQ(m_messages.Last().text,
              "文档转换失败，无法显示该文件！\r\ndamaged.doc\r\n文档转换失败：办公软件无法读取该文件");
    // What the office program printed is kept for the log, never shown.
    EXPECT_EQ(viewer.LastFailure(), office::OfficeViewer::Failure::Unreadable);
    EXPECT_EQ(viewer.ConverterOutput(), "Error: source file could not be loaded");
    EXPECT_TRUE(viewer.IsOpen());
    EXPECT_FALSE(viewer.EditButton()->isVisibleTo(&viewer));
    const std::string stored = m_dir.File("kept.doc");
    std::string error;
    EXPECT_TRUE(viewer.Save(stored, true, error)) << error;
    EXPECT_EQ(ReadAll(stored), ReadAll(damaged));

    // On a busy machine the office program may run past its limit: the clerk is told so, not only that it failed.
    const std::string converter = m_dir.File("hung-soffice.sh");
    std::ofstream(converter) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(converter.c_str(), 0700);
    office::SetConverterProgram(converter);
    office::SetConversionLimit(std::chrono::milliseconds(500));
    const bool shown = viewer.Open(UserFile("word.doc"), true);
    office::SetConversionLimit({});
    EXPECT_FALSE(shown);
    EXPECT_EQ(m_messages.Last().text, "文档转换失败，无法显示该文件！\r\nword.doc\r\n文档转换超时");
    EXPECT_EQ(viewer.LastFailure(), office::OfficeViewer::Failure::TimedOut);
}

// The office program fails on the document or runs past its time: the text is none, and the reason is told.
TEST_F(OfficeViewerTest, TextThatTheOfficeProgramCannotGiveComesWithTheReason) {
    office::OfficeViewer viewer(ui::DirectRunner());
    std::string text = "old";
    std::string error;
    EXPECT_FALSE(viewer.Open(UserFile("damaged.doc"), true));
    EXPECT_FALSE(viewer.ActiveDocumentText(text, error));
    EXPECT_EQ(text, "");
    EXPECT_EQ(error, "文档转换失败：办公软件无法读取该文件");
    EXPECT_EQ(viewer.ConverterOutput(), "Error: source file could not be loaded");

    ASSERT_TRUE(viewer.Open(UserFile("word.doc"), true));
    const std::string converter = m_dir.File("hung-soffice.sh");
    std::ofstream(converter) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(converter.c_str(), 0700);
    office::SetConverterProgram(converter);
    office::SetConversionLimit(std::chrono::milliseconds(500));
    const bool taken = viewer.ActiveDocumentText(text, error);
    office::SetConversionLimit({});
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, "文档转换超时");
}

// The working copy cannot be taken: a full working folder is told as such, never as a file that cannot be read,
// and nothing of the copy is left; a file the user may not read is told as one.
TEST_F(OfficeViewerTest, AWorkingCopyThatCannotBeTakenSaysWhetherTheFolderOrTheFileFailed) {
    office::OfficeViewer viewer(ui::DirectRunner());
    const std::string runtime = m_dir.File("runtime");
    std::string error;
    {
        const sys::FileWriteSeam full([](const std::string&) {},
                                      [&](const std::string& path) { return path.rfind(runtime, 0) != 0; });
        EXPECT_FALSE(viewer.Load(UserFile("word.doc"), true, error));
    }
    EXPECT_EQ(error, "文档的工作副本无法写入（磁盘空间不足）");
    EXPECT_EQ(viewer.LastFailure(), office::OfficeViewer::Failure::Folder);
    EXPECT_FALSE(viewer.IsOpen());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime)) {
        // The instance's own lock is the folder's bookkeeping, not a part of the copy.
        EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() != ".lock") << entry.path();
    }

    const std::string hidden = UserFile("sheet.xls");
    ::chmod(hidden.c_str(), 0);
    if (std::ifstream(hidden).good()) {
        GTEST_SKIP() << "root reads every file";
    }
    EXPECT_FALSE(viewer.Load(hidden, true, error));
    EXPECT_EQ(error, "文件无法读取：" + hidden);
    EXPECT_EQ(viewer.LastFailure(), office::OfficeViewer::Failure::Copy);
}

TEST_F(OfficeViewerTest, CallsByNameAnswerFalseForWhatTheViewerDoesNotKnow) {
    office::OfficeViewer viewer(ui::DirectRunner());
    EXPECT_TRUE(viewer.Invoke("ActivationPolicy", {"1"}));
    EXPECT_TRUE(viewer.Invoke("Titlebar", {"false"}));
    EXPECT_FALSE(viewer.Invoke("PrintOut", {}));
    EXPECT_FALSE(viewer.Invoke("Open", {}));
    EXPECT_FALSE(viewer.Invoke("Save", {m_dir.File("x.doc"), "true"}));
    EXPECT_FALSE(viewer.Invoke("Open", {m_dir.File("missing.doc"), "true"}));
}

// A save in the office program while the document is being converted: the program's runner keeps the
// window's events flowing, so the watcher sees the save in the middle of the conversion.
TEST_F(OfficeViewerTest, ASaveDuringAConversionIsShownAfterItWithoutOverlappingIt) {
    const std::string log = m_dir.File("conversions.log");
    const std::string go = m_dir.File("go");
    const std::string converter = m_dir.File("slow-soffice.sh");
    // Every conversion logs its start and end; the first one, its PDF written, waits until the test lets
    // it go, as the office program still works after writing.
    std::ofstream(converter) << "#!/bin/sh\n"
                             << "echo start >> '" << log << "'\n"
                             << "'" << kFixtures << "fake-soffice.sh' \"$@\"\n"
                             << "if [ ! -e '" << log << ".first' ]; then\n"
                             << "  touch '" << log << ".first'; n=0\n"
                             << "  while [ ! -e '" << go << "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                             << "fi\n"
                             << "echo end >> '" << log << "'\n";
    ::chmod(converter.c_str(), 0700);
    office::SetConverterProgram(converter);

    ScriptedRunner runner;
    office::OfficeViewer viewer(runner);
    QTimer* settle = viewer.findChild<QTimer*>();
    ASSERT_NE(settle, nullptr);
    int conversions = 0;
    int depth = 0;
    int deepest = 0;
    const auto spin = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    };
    runner.run = [&](const ui::WorkBody& body) {
        // The copy of the user's file comes first; the first conversion follows.
        const bool first = !viewer.WorkingCopy().empty() && conversions++ == 0;
        deepest = std::max(deepest, ++depth);
        if (depth > 1) {
            std::ofstream(go) << "go";
        }
        std::atomic<bool> done = false;
        std::thread worker([&] {
            ui::NoWorkMonitor quiet;
            body(quiet);
            done = true;
        });
        if (first) {
            // The user saves in the office program once the conversion runs; it ends only after the save
            // has settled.
            for (int i = 0; i < 3000 && !std::filesystem::exists(log); ++i) {
                QThread::msleep(10);
            }
            std::ofstream(viewer.WorkingCopy(), std::ios::app) << "edited";
            bool started = false;
            const QDeadlineTimer limit(30000);
            while (!limit.hasExpired() && !(started && !settle->isActive())) {
                started = started || settle->isActive();
                spin();
            }
            std::ofstream(go) << "go";
        }
        while (!done) {
            spin();
        }
        worker.join();
        --depth;
    };

    EXPECT_TRUE(viewer.Open(UserFile("word.doc"), false));
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(viewer.Pages().PageCount(), 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ReadAll(log), "start\nend\nstart\nend\n");
}

// The office program saves version 2 while version 1 is converted: the PDF filed under a version's key is
// the PDF of that version, whatever the timing.
TEST_F(OfficeViewerTest, TheCacheFilesEachPdfUnderTheBytesThatWereConverted) {
    const std::string started = m_dir.File("started");
    const std::string go = m_dir.File("go");
    const std::string converter = m_dir.File("marking-soffice.sh");
    // Makes the PDF, waits on its first run until the test lets it go, then marks the PDF with the bytes it
    // converted (a comment after the end of the file).
    std::ofstream(converter)
        << "#!/bin/sh\n"
        << "prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; input=\"$a\"; done\n"
        << "'" << kFixtures << "fake-soffice.sh' \"$@\"\n"
        << "if [ ! -e '" << started << "' ]; then\n"
        << "  touch '" << started << "'; n=0\n"
        << "  while [ ! -e '" << go << "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
        << "fi\n"
        << "for f in \"$out\"/*.pdf; do printf '%%%s\\n' \"$(cat \"$input\")\" >> \"$f\"; done\n";
    ::chmod(converter.c_str(), 0700);
    office::SetConverterProgram(converter);
    const std::string original = m_dir.File("note.doc");
    std::ofstream(original) << "version-1";
    const std::string second = m_dir.File("second.doc");
    std::ofstream(second) << "version-2";

    ScriptedRunner runner;
    office::OfficeViewer viewer(runner);
    runner.run = [&](const ui::WorkBody& body) {
        std::thread worker([&] {
            ui::NoWorkMonitor quiet;
            body(quiet);
        });
        if (!viewer.WorkingCopy().empty()) {
            for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i) {
                QThread::msleep(10);
            }
            std::ofstream(viewer.WorkingCopy(), std::ios::trunc) << "version-2";
            std::ofstream(go) << "go";
        }
        worker.join();
    };
    ASSERT_TRUE(viewer.Open(original, false));
    EXPECT_EQ(viewer.Pages().PageCount(), 1);

    const office::ConversionCache cache(m_dir.File("pdf-cache"));
    const std::optional<std::string> first = cache.Find(office::ConversionCache::KeyOfFile(original));
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(ReadAll(*first).find("%version-1\n"), std::string::npos);
    EXPECT_EQ(ReadAll(*first).find("version-2"), std::string::npos);
    if (const auto later = cache.Find(office::ConversionCache::KeyOfFile(second))) {
        EXPECT_EQ(ReadAll(*later).find("version-1"), std::string::npos);
    }
}

} // namespace
