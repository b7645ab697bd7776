/*
 * Gives the two password dialogs their common parts: skin buttons bound to OK and cancel, and a
 * banner whose lower edge tells the caller where its own drawing may begin.
 */
#include "app/login/PasswordDialogs.h"

#include "app/dialogs/CSkinDialog.h"
#include "app/login/LoginTemplates.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"

namespace login {

void InitPasswordDialog(CSkinDialog& dialog, CSkinButton& ok, CSkinButton& cancel) {
    dialog.SubclassDlgItem(ui::IDOK, &ok);
    dialog.SubclassDlgItem(ui::IDCANCEL, &cancel);
}

int DrawDialogBanner(CSkinDialog& dialog, gdi::Dc& dc) {
    const gdi::Bitmap banner = gdi::LoadBitmap(IDB_DIALOG_BANNER);
    const int top = CSkinDialog::kBandHeight;
    // Without the bitmap the answer is the lower edge of the title band, so the caller's layout
    // still holds.
    if (banner.IsNull()) {
        return top;
    }
    const gdi::Rect client = dialog.GetClientRect();
    dc.StretchBitmap({client.left + 1, top, client.right - 1, top + banner.Height()}, banner);
    return top + banner.Height();
}

} // namespace login
