/*
 * Keeps the bar and the percentage text of the progress window in step, both looked up by control
 * id at each call.
 */
#include "app/dialogs/CDlgProgress.h"

#include "app/dialogs/AppTemplates.h"

#include <QProgressBar>
#include <cstdio>

namespace {
constexpr int kBar = 1022;
constexpr int kPercent = 1024;
} // namespace

CDlgProgress::CDlgProgress(QWidget* parent) : ui::Dialog(IDD_DLG_PROGRESS, parent) {
    RegisterAppTemplates();
}

CDlgProgress::~CDlgProgress() = default;

QProgressBar* CDlgProgress::ProgressBar() const {
    return GetDlgItemAs<QProgressBar>(kBar);
}

bool CDlgProgress::Open(QWidget* waitsFor) {
    if (!Create(waitsFor)) {
        return false;
    }
    show();
    return true;
}

bool CDlgProgress::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // Without a message the template's own text, "正在进行处理...", stays.
    if (!m_strMessage.empty()) {
        SetDlgItemText(kMessageId, m_strMessage);
    }
    return true;
}

void CDlgProgress::SetPos(int percent) {
    if (QProgressBar* bar = ProgressBar()) {
        // QProgressBar ignores a value outside its range, so 120 is brought to the maximum rather
        // than leaving the bar where it was.
        bar->setValue(std::clamp(percent, bar->minimum(), bar->maximum()));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", percent);
    SetDlgItemText(kPercent, text);
}

void CDlgProgress::Close() {
    DestroyWindow();
}
