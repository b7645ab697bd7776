#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <thread>
#include <vector>

namespace shell {

// The toolkit reads some of the desktop's shared tables only when a window first needs them: the description
// of each file type when a file dialog lists a folder (one small file of the desktop's file types each), the
// font configuration and font files when a font is first drawn, and the picture readers' plugins when the
// first picture (the first window's artwork) is read. Each is a read from disk on the window thread, and a
// freeze while the disk is busy (behind a backup being written, say). The tables are the process's own, shared
// by its threads, so a thread of ours reads them while the program starts and the window thread finds them
// loaded. The program's own fonts are made there too: the start waits for them on a worker of its own, never on
// the window thread.
class ToolkitWarmUp {
public:
    // Starts the thread, which first makes the fonts the windows draw with (the font configuration and the
    // font files are read at the first font made), then draws with them.
    explicit ToolkitWarmUp(std::function<std::vector<QFont>()> fonts);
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
