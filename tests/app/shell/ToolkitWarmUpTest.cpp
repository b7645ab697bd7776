#include "app/shell/ToolkitWarmUp.h"

#include "app/controls/CAppFonts.h"
#include "forms/model/PagePictures.h"
#include "forms/model/PictureBuffers.h"
#include "forms/text/DrawTaggedText.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"
#include "tests/ThreadFaults.h"
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {
thread_local int t_fontMatches = 0;
} // namespace

// The toolkit matches each font it makes against the font configuration here: the matches of each thread are
// counted, and the configuration's own answers them.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const auto match = reinterpret_cast<Match>(::dlsym(RTLD_NEXT, "FcFontMatch"));
    ++t_fontMatches;
    return match(config, pattern, result);
}

namespace {

// The read calls this thread has made so far, as the kernel counts them; reading the count is one more.
long ReadCallsOfThisThread() {
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char buffer[512] = {};
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0) {
        return -1;
    }
    const std::string text(buffer, static_cast<std::size_t>(size));
    const std::size_t at = text.find("syscr: ");
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 7, nullptr, 10);
}

// What a file dialog asks of the type of each file and folder it lists.
void AskAsAFileDialogDoes(const QString& fileName) {
    const QMimeDatabase database;
    for (const QMimeType& type : database.mimeTypesForFileName(fileName)) {
        static_cast<void>(type.comment());
        static_cast<void>(type.iconName());
    }
}

// A window's text in the fonts: a plain line and a list's tagged line, whose bold part is a font of its own.
void DrawAsAWindow(const std::vector<gdi::Font>& fonts) {
    QImage surface(300, 60, QImage::Format_RGB32);
    surface.fill(Qt::white);
    gdi::Dc dc(&surface);
    for (const gdi::Font& font : fonts) {
        dc.SelectObject(font);
        dc.TextOut(2, 2, "人员档案 2024-03-01");
        forms::DrawTaggedText(dc, 0, 20, 300, 60, "王五 共有 <font color='#ff0000' bold='1'>3</font> 份", 0, 0);
    }
}

bool PumpUntil(const bool& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done;
}

} // namespace

// The file dialogs of backup, restore and report data list folders of the program's files: the descriptions of
// their types come from the desktop's files, read once by the process. Started with the program, the warm-up
// reads them on its own thread, so that the first file dialog reads nothing on the window thread.
TEST(ToolkitWarmUp, TheFirstFileDialogReadsNoFileTypeOnTheWindowThread) {
    EnsureApp();
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    warmUp.Wait();

    const long first = ReadCallsOfThisThread();
    const long counting = ReadCallsOfThisThread() - first;
    ASSERT_GE(first, 0) << "the kernel does not count this thread's reads";
    const long before = ReadCallsOfThisThread();
    for (const char* name : {"备份.bak", "上报.vrx", "述职报告.docx", "审计报告.pdf", "扫描件.jpg", "批量人员.xlsx"}) {
        AskAsAFileDialogDoes(QString::fromUtf8(name));
    }
    const QMimeType folder = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"));
    static_cast<void>(folder.comment());
    EXPECT_EQ(ReadCallsOfThisThread() - before, counting);
}

// The first font made reads the desktop's font configuration and the font files, a freeze of the window thread on a
// busy disk before its first window. The warm-up makes the program's fonts on its own thread: the window thread
// finds them made and the configuration read.
TEST(ToolkitWarmUp, TheProgramsFontsAreMadeOffTheWindowThread) {
    EnsureApp();
    const long first = ReadCallsOfThisThread();
    const long counting = ReadCallsOfThisThread() - first;
    ASSERT_GE(first, 0) << "the kernel does not count this thread's reads";
    const long before = ReadCallsOfThisThread();
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    warmUp.Wait();
    for (const gdi::Font* font : {&CAppFonts::Small(), &CAppFonts::Dialog(), &CAppFonts::Title()}) {
        EXPECT_GT(font->QtFont().pixelSize(), 0);
    }
    EXPECT_EQ(ReadCallsOfThisThread() - before, counting);
}

// The first window shown reads its artwork: the picture readers' plugins were opened by the warm-up, and the
// window thread reads none of them.
TEST(ToolkitWarmUp, TheFirstArtworkReadOpensNoPictureReaderOnTheWindowThread) {
    EnsureApp();
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    warmUp.Wait();

    const long first = ReadCallsOfThisThread();
    const long counting = ReadCallsOfThisThread() - first;
    ASSERT_GE(first, 0) << "the kernel does not count this thread's reads";
    const long before = ReadCallsOfThisThread();
    EXPECT_GT(gdi::LoadBitmap(145).Width(), 0);
    EXPECT_EQ(ReadCallsOfThisThread() - before, counting);
}

// The login's picture, the main window's and the home panel's backgrounds are drawn at their windows' first
// paints: the warm-up decoded every bitmap of the program's own, and the window thread takes them with no fresh
// memory (decoding them there faulted in some hundreds of pages).
TEST(ToolkitWarmUp, TheWindowsArtworkIsDecodedOffTheWindowThread) {
    EnsureApp();
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    warmUp.Wait();

    const gdi::ResourceModule* artwork = gdi::ResourceModule::Current();
    ASSERT_NE(artwork, nullptr);
    const std::vector<int> ids = artwork->Ids();
    ASSERT_GT(ids.size(), 50U);
    const long before = PagesFaultedByThisThread();
    std::vector<gdi::Bitmap> taken;
    for (const int id : ids) {
        taken.push_back(artwork->LoadBitmap(id));
        EXPECT_GT(taken.back().Width(), 0) << id;
    }
    EXPECT_LT(PagesFaultedByThisThread() - before, 16);
}

// The main window's menu bar asks the style for its icons, which makes the icon loader and reads the table of the
// icon engines' plugins: the warm-up made them, and the window thread reads no plugin folder when the menu bar is made.
TEST(ToolkitWarmUp, TheMainWindowsMenuBarReadsNoPluginFolderOnTheWindowThread) {
    EnsureApp();
    static QtMessageHandler previous = nullptr;
    static std::vector<std::string>* seenOnWindowThread = nullptr;
    std::vector<std::string> seen;
    seenOnWindowThread = &seen;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.plugin.factoryloader.debug=true"));
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (std::string_view(context.category ? context.category : "") == "qt.core.plugin.factoryloader" &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            seenOnWindowThread->push_back(text.toStdString());
            return;
        }
        if (previous != nullptr) {
            previous(type, context, text);
        }
    });
    {
        shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
        warmUp.Wait();
        seen.clear();
        QMenuBar bar;
        bar.addMenu(QStringLiteral("人员管理"));
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    for (const std::string& line : seen) {
        ADD_FAILURE() << line;
    }
}

// A record's first page picture is decoded on the way to its first paint: its memory was made, and its pages
// faulted in, by the warm-up, so that the decode takes no fresh memory from the C library.
TEST(ToolkitWarmUp, TheFirstPagePictureDecodedTakesTheMemoryTheWarmUpMade) {
    EnsureApp();
    QImage sheet(forms::kPagePictureWidth, forms::kPagePictureHeight, QImage::Format_RGB32);
    sheet.fill(QColor(220, 215, 205));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sheet.save(&buffer, "JPG"));
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    warmUp.Wait();

    const std::size_t made = forms::PictureBuffers::Made();
    std::string reason;
    const QImage decoded = forms::DecodePagePicture(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                                                    static_cast<std::size_t>(jpeg.size()), reason);
    ASSERT_FALSE(decoded.isNull()) << reason;
    EXPECT_EQ(forms::PictureBuffers::Made(), made);
}

// The toolkit keeps what it makes of a font per thread: the warm-up's thread leaves the window thread to match each
// font again at its first text, the first archive window's wait. Once idle, the window thread draws with the
// program's fonts itself, and the first window's texts in them, bold parts included, match no font.
TEST(ToolkitWarmUp, TheWindowThreadsFirstTextsInTheProgramsFontsMatchNoFont) {
    EnsureApp();
    // Sizes no other test draws with, so that the window thread has made nothing of them.
    const std::vector<gdi::Font> fonts{gdi::Font("宋体", 23, 0), gdi::Font("黑体", 31, gdi::FW_BOLD)};
    shell::ToolkitWarmUp warmUp([&fonts] {
        std::vector<QFont> made;
        for (const gdi::Font& font : fonts) {
            made.push_back(font.QtFont());
        }
        return made;
    });
    bool drawn = false;
    warmUp.DrawOnWindowThread(fonts, [&drawn] { drawn = true; });
    ASSERT_TRUE(PumpUntil(drawn));

    const int before = t_fontMatches;
    DrawAsAWindow(fonts);
    EXPECT_EQ(t_fontMatches - before, 0);

    // The count sees a font the window thread has not made.
    const int other = t_fontMatches;
    DrawAsAWindow({gdi::Font("宋体", 37, 0)});
    EXPECT_GT(t_fontMatches - other, 0);
}

// The window thread's turns end with the warm-up: a program that ends before they ran draws nothing and is not
// called back.
TEST(ToolkitWarmUp, TheWindowThreadsTurnsEndWithTheWarmUp) {
    EnsureApp();
    bool called = false;
    {
        shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
        warmUp.DrawOnWindowThread(shell::ToolkitWarmUp::ProgramDrawnFonts(), [&called] { called = true; });
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(called);
}

// The program's own list holds what its windows draw with: on a thread that has drawn nothing yet, once the warm-up
// has drawn there, a window's texts in the font a drawing context begins with, the lists' and the dialogs' fonts,
// bold parts included, match no font.
TEST(ToolkitWarmUp, AfterTheProgramsFontsAThreadsFirstWindowTextsMatchNoFont) {
    EnsureApp();
    int matches = -1;
    bool drawn = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        {
            shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
            QEventLoop loop;
            warmUp.DrawOnWindowThread(shell::ToolkitWarmUp::ProgramDrawnFonts(), [&] {
                drawn = true;
                loop.quit();
            });
            loop.exec();
        }
        const int before = t_fontMatches;
        QImage surface(300, 60, QImage::Format_RGB32);
        gdi::Dc dc(&surface);
        dc.TextOut(2, 2, "人员档案 2024-03-01");
        DrawAsAWindow({CAppFonts::Small(), CAppFonts::SmallBold(), CAppFonts::Dialog()});
        matches = t_fontMatches - before;
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));
    EXPECT_TRUE(drawn);
    EXPECT_EQ(matches, 0);
}
