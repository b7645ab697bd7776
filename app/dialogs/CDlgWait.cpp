/*
 * Shows the message given in m_strMessage when the window is created, and ties the busy bar's
 * animation to the window's life, from OnInitDialog to OnDestroy.
 */
#include "app/dialogs/CDlgWait.h"

#include "app/dialogs/AppTemplates.h"

namespace {
constexpr int kMessage = 226;
constexpr int kBusyBar = 1048;
constexpr gdi::COLORREF kTopLine = gdi::RGB(76, 158, 209);
} // namespace

CDlgWait::CDlgWait(QWidget* parent) : ui::Dialog(IDD_DLG_WAIT, parent) {
    RegisterAppTemplates();
}

CDlgWait::~CDlgWait() {
    m_busyBar.Stop();
}

bool CDlgWait::Create(QWidget* waitsFor) {
    return ui::Dialog::Create(waitsFor);
}

void CDlgWait::SetText(const std::string& text) {
    SetDlgItemText(kMessage, text);
}

bool CDlgWait::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SetDlgItemText(kMessage, m_strMessage);
    if (SubclassDlgItem(kBusyBar, &m_busyBar)) {
        // The size comes first because Prepare builds its images for the bar's current size. The
        // bar covers the line that OnPaint draws in the same three pixels.
        m_busyBar.setGeometry(0, 0, width(), 3);
        m_busyBar.Prepare();
        m_busyBar.Start();
    }
    return true;
}

void CDlgWait::OnPaint(gdi::Dc& dc) {
    dc.FillSolidRect({0, 0, width(), 3}, kTopLine);
}

void CDlgWait::OnDestroy() {
    ui::Dialog::OnDestroy();
    m_busyBar.Stop();
}
