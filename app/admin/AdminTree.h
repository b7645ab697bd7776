#pragma once

#include "admin/DataImport.h"

#include <string>

class CDlgMenu;
class WindowServices;

// What the data dialogs use of the unit and person tree panel.
namespace admin {

// Persons of the tree as it was last loaded, found by identity-card number.
class TreeIdCardLookup : public IdCardLookup {
public:
    explicit TreeIdCardLookup(const CDlgMenu* menu) : m_menu(menu) {}
    std::string FindIdByIdCard(const std::string& idCard) const override;

private:
    const CDlgMenu* m_menu;
};

// After an import: the main window's tree read again from AD01 and its home panel marked for a refresh.
void RebuildTreeAfterImport(WindowServices& windows);

} // namespace admin
