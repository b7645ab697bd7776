/*
 * Paints the finish picture on the wizard's last page, at the corner of a hidden placeholder
 * control. Moving that control in the template therefore moves the picture, but resizing it does
 * not scale it.
 */
#include "setup/wizard/CDlgSetupFinish.h"

#include "platform/gdi/ResourceModule.h"
#include "setup/wizard/WizardTemplates.h"

CDlgSetupFinish::CDlgSetupFinish(QWidget* parent) : CWizardPage(IDD_DLG_SETUP_FINISH, parent) {
    RegisterSetupTemplates();
}

CDlgSetupFinish::~CDlgSetupFinish() = default;

bool CDlgSetupFinish::OnInitDialog() {
    MakeHeading(IDC_FINISH_TITLE);
    return true;
}

void CDlgSetupFinish::OnPaint(gdi::Dc& dc) {
    if (const QWidget* place = GetDlgItem(IDC_FINISH_PICTURE)) {
        const gdi::Rect r = GetControlRect(place);
        dc.DrawBitmap(r.left, r.top, gdi::LoadBitmap(IDB_SETUP_FINISH));
    }
}
