#pragma once

#include "common/image/JpegOptions.h"
#include "platform/ui/core/MessageBox.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the image class asks of the windows around it: a progress window for long operations, the JPEG
// options dialog, and its message boxes. The program hands the windows to each operation that may show
// them (ImageServices); an operation handed none shows no progress, and the dialog counts as cancelled.
namespace image {

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void Open(const std::string& text) = 0;
    virtual void SetPos(int percent) = 0;
    virtual void Close() = 0;
};

using ProgressFactory = std::function<std::unique_ptr<ProgressWindow>()>;

// The options dialog: fills the record on OK and answers true; false when cancelled. The flag tells
// whether the user asked not to see the dialog again.
using JpegOptionsPrompt = std::function<bool(JpegOptions& options, bool& doNotShowAgain)>;

// The windows an image operation may show; either may be left empty.
struct ImageServices {
    ProgressFactory progress;
    JpegOptionsPrompt jpegOptionsPrompt;
};

// A progress window for one operation; it does nothing without services that make one (or on a thread
// whose messages are deferred), and closes itself at the end of its scope.
class Progress {
public:
    Progress(const ImageServices* services, const std::string& text);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void SetPos(int percent);

private:
    std::unique_ptr<ProgressWindow> m_window;
};

// Asks with the services' options dialog; false (cancelled) when there is none.
bool PromptJpegOptions(const ImageServices* services, JpegOptions& options, bool& doNotShowAgain);

// The message boxes of the codecs. Decoding may run on a worker thread, where no window may be shown:
// there a DeferredMessages collects them, and the window thread shows them afterwards.
int ImageMessageBox(std::string_view text, std::string_view title = "提示", unsigned flags = ui::MB_OK);

class DeferredMessages {
public:
    // Collects the messages of the codecs on the calling thread while alive.
    DeferredMessages();
    ~DeferredMessages();
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;

    // Takes the collected messages; the window thread shows them with ShowAll.
    std::vector<ui::ShownMessage> Take();
    static void ShowAll(const std::vector<ui::ShownMessage>& messages);

private:
    friend int ImageMessageBox(std::string_view, std::string_view, unsigned);
    std::vector<ui::ShownMessage> m_messages;
    DeferredMessages* m_outer = nullptr;
};

} // namespace image
