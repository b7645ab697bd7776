/*
 * Fills in what the key help template cannot hold: the keyboard picture, the skinned close button
 * and the bold headings.
 */
#include "app/dialogs/CDlgKeyHelp.h"

#include "app/dialogs/AppTemplates.h"
#include "platform/gdi/ResourceModule.h"

#include <QLabel>
#include <QPixmap>

namespace {
constexpr int kPicture = 1160;
constexpr int kBitmapKeyboard = 319;
} // namespace

CDlgKeyHelp::CDlgKeyHelp(QWidget* parent) : CSkinDialog(IDD_DLG_KEYHELP, parent) {
    RegisterAppTemplates();
    m_strCaption = "操作帮助...";
}

CDlgKeyHelp::~CDlgKeyHelp() = default;

bool CDlgKeyHelp::OnInitDialog() {
    // Runs first, as in the other skinned dialogs, to set up the skin before this dialog's own
    // controls are attached.
    CSkinDialog::OnInitDialog();
    if (auto* picture = GetDlgItemAs<QLabel>(kPicture)) {
        picture->setPixmap(QPixmap::fromImage(gdi::LoadBitmap(kBitmapKeyboard).Image()));
    }
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose2);
    SubclassDlgItem(1161, &m_lblPlain);
    SubclassDlgItem(1162, &m_lblCombo);
    m_lblPlain.SetFontBold(true);
    m_lblCombo.SetFontBold(true);
    return true;
}
