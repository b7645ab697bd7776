/*
 * Sets the headings of the wizard's pages in a bold font and passes their context menu on.
 */
#include "setup/wizard/CWizardPage.h"

#include "platform/gdi/Font.h"

#include <QContextMenuEvent>

namespace {
constexpr int kHeadingHeight = 16;
constexpr int kBold = 700;
} // namespace

CWizardPage::~CWizardPage() = default;

void CWizardPage::MakeHeading(int id) {
    if (QWidget* label = GetDlgItem(id)) {
        label->setFont(gdi::Font("黑体", kHeadingHeight, kBold).QtFont());
    }
}

void CWizardPage::contextMenuEvent(QContextMenuEvent* event) {
    // Qt hands an ignored context menu event to the parent widget, here the wizard, which opens
    // its menu.
    event->ignore();
}
