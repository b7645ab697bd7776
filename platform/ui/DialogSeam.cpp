/*
 * Keeps the stack of test seams and the queue of scripts that DoModal plays in place of a user,
 * one script for each modal run.
 */
#include "platform/ui/DialogSeam.h"

#include "platform/ui/Dialog.h"

#include <QAbstractButton>

namespace ui {
namespace {
DialogSeam* g_seam = nullptr;
}

DialogSeam::DialogSeam() : m_outer(g_seam) {
    g_seam = this;
}

DialogSeam::~DialogSeam() {
    // Seams nest, and destroying them in reverse order of creation brings the outer one back.
    if (g_seam == this) {
        g_seam = m_outer;
    }
}

DialogSeam* DialogSeam::Active() {
    return g_seam;
}

void DialogSeam::QueueScript(Script script) {
    m_scripts.push_back(std::move(script));
}

void DialogSeam::QueueAnswer(int id) {
    QueueScript([id](Dialog& dialog) {
        // click() does nothing on a disabled button, so the dialog then stays open.
        if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) {
            button->click();
        } else {
            dialog.OnCommand(id);
        }
    });
}

DialogSeam::Script DialogSeam::TakeScript() {
    if (m_scripts.empty()) {
        return [](Dialog& dialog) { dialog.EndDialog(IDCANCEL); };
    }
    Script s = std::move(m_scripts.front());
    m_scripts.pop_front();
    return s;
}

} // namespace ui
