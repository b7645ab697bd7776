#pragma once

#include "platform/gdi/Font.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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
// What the toolkit makes of a font to draw with (the font matched against the configuration, its file opened, its
// glyphs loaded) it keeps per thread, though: the window thread makes its own at the first text a window draws,
// most of the first archive window's wait. So the window thread draws with the program's fonts too, once the
// program is idle, one font a turn of its event loop.
// The thread also makes the memory a first page picture is decoded into, its pages the process's own before a
// record is opened, and decodes the artwork of the current resource module, which the windows draw from; and it
// makes what the main window's first showing would make on the window thread: the icon loader with the table of
// the icon engines' plugins, and the connection to the desktop's session bus that the accessibility bridge uses.
class ToolkitWarmUp {
public:
    // Starts the thread, which first makes the fonts the windows draw with (the font configuration and the
    // font files are read at the first font made), then draws with them. The resource module current now is the
    // one whose artwork it decodes.
    explicit ToolkitWarmUp(std::function<std::vector<QFont>()> fonts);
    // Waits for the thread, which has a bounded amount to read.
    ~ToolkitWarmUp();

    ToolkitWarmUp(const ToolkitWarmUp&) = delete;
    ToolkitWarmUp& operator=(const ToolkitWarmUp&) = delete;

    void Wait();

    // Called on the window thread: draws there with each font as the windows do (plain, and as the tagged texts of
    // the lists and headers, whose bold and sized parts are fonts of their own), one font a turn of the event loop,
    // beginning once the thread has made its fonts (the first font made reads the configuration, which the window
    // thread never waits for); then calls done there. Nothing is drawn once this object is gone.
    void DrawOnWindowThread(std::vector<gdi::Font> fonts, std::function<void()> done = {});

    // The fonts the program's windows draw with: the toolkit's own, the dialogs' and the drawn texts'.
    static std::vector<QFont> ProgramFonts();
    // The same as the windows select them to draw with.
    static std::vector<gdi::Font> ProgramDrawnFonts();

    // The file types whose descriptions are read: those of the files the program's dialogs open and save and
    // those every folder holds.
    static std::vector<QString> FileNameSamples();
    static std::vector<QString> FileTypeNames();

private:
    void DrawNextOnWindowThread();

    std::mutex m_mutex;
    bool m_fontsMade = false; // by the thread
    std::vector<gdi::Font> m_windowThreadFonts;
    std::size_t m_drawnOnWindowThread = 0;
    std::function<void()> m_windowThreadDone;
    std::unique_ptr<QObject> m_windowThreadTurns; // the window thread's turns end with it
    std::thread m_thread;
};

} // namespace shell
