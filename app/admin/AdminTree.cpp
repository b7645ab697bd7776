#include "app/admin/AdminTree.h"

#include "app/shell/CVELMApp.h"
#include "app/org/CDlgMenu.h"

namespace admin {

std::string TreeIdCardLookup::FindIdByIdCard(const std::string& idCard) const {
    return m_menu != nullptr ? m_menu->FindIdByIdCard(idCard) : std::string();
}

void RebuildTreeAfterImport(CVELMApp& app) {
    if (CDlgMenu* menu = app.m_pDlgMenu) {
        menu->ReloadTree();
    }
    app.MarkHomePanelStale();
}

} // namespace admin
