#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class Dialog;

// Test seam for modal dialogs: while alive, DoModal runs the next queued script inside the dialog's
// modal loop (after OnInitDialog, with the dialog shown) instead of waiting for a user. A script drives
// the dialog by control id or by keys and usually ends it; a dialog its script leaves open ends with -1.
// With nothing queued a dialog ends at once with IDCANCEL. Every run is recorded.
class DialogSeam {
public:
    using Script = std::function<void(Dialog&)>;
    struct Run {
        int templateId = 0;
        std::string caption;
        int result = 0;
    };

    DialogSeam();
    ~DialogSeam();
    DialogSeam(const DialogSeam&) = delete;
    DialogSeam& operator=(const DialogSeam&) = delete;

    void QueueScript(Script script);
    // A script that presses the button of the id (or sends the command when there is no such button).
    void QueueAnswer(int id);
    const std::vector<Run>& Runs() const { return m_runs; }

    // The seam in force, or null.
    static DialogSeam* Active();
    Script TakeScript();
    void Record(Run run) { m_runs.push_back(std::move(run)); }

private:
    std::deque<Script> m_scripts;
    std::vector<Run> m_runs;
    DialogSeam* m_outer = nullptr;
};

} // namespace ui
