/*
 * Passes lookups and reloads to the tree panel; without a panel a lookup gives empty text and a
 * rebuild only marks the home panel.
 */
#include "app/admin/AdminTree.h"

#include "app/org/CDlgMenu.h"
#include "app/shell/WindowServices.h"

namespace admin {

std::string TreeIdCardLookup::FindIdByIdCard(const std::string& idCard) const {
    return m_menu != nullptr ? m_menu->FindIdByIdCard(idCard) : std::string();
}

void RebuildTreeAfterImport(WindowServices& windows) {
    if (CDlgMenu* menu = windows.TreePanel()) {
        menu->ReloadTree();
    }
    windows.MarkHomePanelStale();
}

} // namespace admin
