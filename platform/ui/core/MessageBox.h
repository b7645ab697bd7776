#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The one message box of the system. Logic and widgets alike call ui::MessageBox; the GUI layer installs
// the presenter that shows a real dialog, tests install a MessageBoxSeam to pre-set answers and read back
// what was shown, and batch work uses a MessageCollector to gather messages instead of showing them.
// This library links no widgets, so logic classes may use it.
namespace ui {

// Buttons, icons and default button, combined with "|" as the callers of the system write them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers (also the ids of the standard dialog buttons).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct ShownMessage {
    std::string text;
    std::string title;
    unsigned flags = MB_OK;
    int answer = IDOK;

    unsigned Buttons() const { return flags & MB_TYPEMASK; }
    unsigned Icon() const { return flags & MB_ICONMASK; }
    int DefaultButton() const; // the answer id of the default button
};

// Shows a message and returns the button the user chose. The title defaults to the system's "提示".
int MessageBox(std::string_view text, std::string_view title = "提示", unsigned flags = MB_OK);

// The presenter that actually shows the message; the GUI layer installs one at start-up. Without one,
// the message goes to standard error and the default button is answered.
using Presenter = std::function<int(const ShownMessage&)>;
void SetPresenter(Presenter presenter);

// Test seam: while alive, nothing is shown; queued answers are returned in order (the default button
// when the queue is empty) and every message is recorded. Seams nest; the innermost wins.
class MessageBoxSeam {
public:
    MessageBoxSeam();
    ~MessageBoxSeam();
    MessageBoxSeam(const MessageBoxSeam&) = delete;
    MessageBoxSeam& operator=(const MessageBoxSeam&) = delete;

    void QueueAnswer(int answer);
    const std::vector<ShownMessage>& Shown() const { return m_shown; }
    const ShownMessage& Last() const;
    void Clear() { m_shown.clear(); }

private:
    friend int MessageBox(std::string_view, std::string_view, unsigned);
    int Answer(ShownMessage message);

    std::vector<int> m_answers;
    std::vector<ShownMessage> m_shown;
    MessageBoxSeam* m_outer = nullptr;
};

// Batch work: while alive, messages are collected (answered with the default button) instead of shown.
class MessageCollector : public MessageBoxSeam {
public:
    // All collected texts joined by new lines, for one summary message at the end of the batch.
    std::string JoinedTexts() const;
};

} // namespace ui
