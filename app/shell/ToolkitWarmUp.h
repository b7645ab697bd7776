#pragma once

#include <QFont>
#include <QString>

#include <thread>
#include <vector>

namespace shell {

// The toolkit reads some of the desktop's shared tables only when a window first needs them: the description
// of each file type when a file dialog lists a folder (one small file of the desktop's file types each), and
// the font configuration and font files when a font is first drawn. Each is a read from disk on the window
// thread, and a freeze while the disk is busy (behind a backup being written, say). The tables are the
// process's own, shared by its threads, so a thread of ours reads them while the program starts and the
// window thread finds them loaded.
class ToolkitWarmUp {
public:
    // Starts the thread; the fonts are those the windows draw with, copied here on the window thread.
    explicit ToolkitWarmUp(std::vector<QFont> fonts);
    // Waits for the thread, which has a bounded amount to read.
    ~ToolkitWarmUp();

    ToolkitWarmUp(const ToolkitWarmUp&) = delete;
    ToolkitWarmUp& operator=(const ToolkitWarmUp&) = delete;

    void Wait();

    // The fonts the program's windows draw with: the toolkit's own, the dialogs' and the drawn texts'.
    static std::vector<QFont> ProgramFonts();

    // The file types whose descriptions are read: those of the files the program's dialogs open and save and
    // those every folder holds.
    static std::vector<QString> FileNameSamples();
    static std::vector<QString> FileTypeNames();

private:
    std::thread m_thread;
};

} // namespace shell
