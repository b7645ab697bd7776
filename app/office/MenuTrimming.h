#pragma once

#include "app/menu/MenuModel.h"

#include <functional>
#include <vector>

class QPoint;
class QWidget;

// The first sub-menu of the menu resource without the listed commands (searched in its sub-menus too),
// its separators tidied (RemoveRedundantMenuSeparators); empty for a missing resource.
MenuItems TrimmedPopupItems(int menuId, const std::vector<int>& leaveOut);

// Whether a command can run now; a menu shows the others grayed, as the owner's state queries say.
using CommandEnabledQuery = std::function<bool(int id)>;

// Shows those items as a pop-up menu at the screen point; the chosen command goes to the owner (a
// dialog's command handler) and is answered, 0 when none was chosen. With a query, the commands it
// answers false for are grayed and cannot be chosen.
int LoadTrimmedMenu(int menuId, const QPoint& screenPoint, QWidget* owner, const std::vector<int>& leaveOut,
                    const CommandEnabledQuery& enabled = {});

// What shows a pop-up menu and answers the chosen command id (0 for none): a plain Qt menu unless the
// program's menus or a test put another.
using PopupMenuPresenter = std::function<int(const MenuItems& items, const QPoint& screenPoint, QWidget* owner)>;
void SetPopupMenuPresenter(PopupMenuPresenter presenter);
