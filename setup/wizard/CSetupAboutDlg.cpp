/*
 * Draws the installer's icon into the About box, stretched to a square that runs from 14 to 46
 * pixels both ways; the other contents come from the dialog template.
 */
#include "setup/wizard/CSetupAboutDlg.h"

#include "platform/gdi/ResourceModule.h"
#include "setup/wizard/WizardTemplates.h"

namespace {
constexpr int kIconSide = 32;
constexpr int kIconMargin = 14;
} // namespace

CSetupAboutDlg::CSetupAboutDlg(QWidget* parent) : ui::Dialog(IDD_SETUP_ABOUTBOX, parent) {
    RegisterSetupTemplates();
}

CSetupAboutDlg::~CSetupAboutDlg() = default;

void CSetupAboutDlg::OnPaint(gdi::Dc& dc) {
    dc.StretchBitmap(gdi::Rect{kIconMargin, kIconMargin, kIconMargin + kIconSide, kIconMargin + kIconSide},
                     gdi::LoadBitmap(IDR_SETUP_ICON));
}
