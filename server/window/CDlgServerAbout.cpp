/*
 * Shows the About box from its registered template and, once the controls exist, draws the
 * service's icon at the size of its label.
 */
#include "server/window/CDlgServerAbout.h"

#include "server/window/ServerIcon.h"
#include "server/window/ServerTemplates.h"

#include <QLabel>

CDlgServerAbout::CDlgServerAbout(QWidget* parent) : ui::Dialog(IDD_SERVER_ABOUT, parent) {
    RegisterServerTemplates();
}

CDlgServerAbout::~CDlgServerAbout() = default;

bool CDlgServerAbout::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (auto* icon = GetDlgItemAs<QLabel>(IDC_ABOUT_ICON)) {
        icon->setPixmap(ServerIcon().pixmap(icon->size()));
    }
    return true;
}
