#include "app/shell/ToolkitWarmUp.h"

#include "app/controls/CAppFonts.h"
#include "platform/gdi/ResourceModule.h"
#include "tests/app/AppTestSupport.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
