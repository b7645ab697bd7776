/*
 * Routes each message to one of three places: the innermost seam if there is one, else the
 * installed presenter, else standard error. The default button's id is put into the message first,
 * so it is the answer wherever no other is chosen. Seam and presenter are process-wide state
 * behind one mutex.
 */
#include "platform/ui/core/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace ui {
namespace {

struct State {
    std::mutex mutex;
    Presenter presenter;
    MessageBoxSeam* seam = nullptr;
};

State& Global() {
    static State state;
    return state;
}

} // namespace

int ShownMessage::DefaultButton() const {
    // Rows follow the button type, columns the default index; short rows repeat their last button,
    // so index 2 still names a real one. Flags 0x103 give type 3 and index 1, hence IDNO.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    unsigned type = Buttons();
    unsigned index = (flags & MB_DEFMASK) >> 8;
    if (type > 5) {
        type = 0;
    }
    if (index > 2) {
        index = 0;
    }
    return kButtons[type][index];
}

int MessageBox(std::string_view text, std::string_view title, unsigned flags) {
    ShownMessage message{std::string(text), std::string(title), flags, IDOK};
    message.answer = message.DefaultButton();
    Presenter presenter;
    {
        std::lock_guard lock(Global().mutex);
        if (MessageBoxSeam* seam = Global().seam) {
            return seam->Answer(std::move(message));
        }
        // Copied so that it runs after the lock is released: a dialog may stay open long, and a
        // message box raised meanwhile would otherwise block on this mutex.
        presenter = Global().presenter;
    }
    if (presenter) {
        return presenter(message);
    }
    std::fprintf(stderr, "[%s] %s\n", message.title.c_str(), message.text.c_str());
    return message.answer;
}

void SetPresenter(Presenter presenter) {
    std::lock_guard lock(Global().mutex);
    Global().presenter = std::move(presenter);
}

MessageBoxSeam::MessageBoxSeam() {
    std::lock_guard lock(Global().mutex);
    m_outer = Global().seam;
    Global().seam = this;
}

MessageBoxSeam::~MessageBoxSeam() {
    std::lock_guard lock(Global().mutex);
    if (Global().seam == this) {
        Global().seam = m_outer;
    }
}

void MessageBoxSeam::QueueAnswer(int answer) {
    m_answers.push_back(answer);
}

const ShownMessage& MessageBoxSeam::Last() const {
    static const ShownMessage kNone{};
    return m_shown.empty() ? kNone : m_shown.back();
}

int MessageBoxSeam::Answer(ShownMessage message) {
    // With no queued answer, the default button set by MessageBox stands.
    if (!m_answers.empty()) {
        message.answer = m_answers.front();
        m_answers.erase(m_answers.begin());
    }
    m_shown.push_back(std::move(message));
    return m_shown.back().answer;
}

std::string MessageCollector::JoinedTexts() const {
    std::string joined;
    for (const ShownMessage& m : Shown()) {
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += m.text;
    }
    return joined;
}

} // namespace ui
