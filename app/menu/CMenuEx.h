#pragma once

#include "app/menu/MenuColours.h"
#include "app/menu/MenuImageList.h"
#include "app/menu/MenuModel.h"
#include "platform/gdi/Dc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

// The owner-drawn menu of the program: a menu bar (pop-up flag 0) or a pull-down or pop-up menu (flag
// 1) built from a menu resource, one record per position. The items of pop-up menus are drawn by the
// program in a flat light style with 16 x 16 icons from an image list; the items of a menu bar are left
// to the system. The menu windows are made from the records by CreateMenuBar and CreatePopupMenu.
class CMenuEx {
public:
    struct ItemRecord {
        std::string text;        // as in the resource, with its "&" marks
        int id = kMenuSeparator; // 0 separator, -1 sub-menu, else the command id
        int width = 0;
        int heightBase = 2;
        const MenuImageList* images = nullptr;
        int image = -1;
        bool subMenuFlag = false;
        std::unique_ptr<CMenuEx> subMenu;

        bool IsSeparator() const { return id == kMenuSeparator; }
    };

    // How an item stands when it is drawn.
    struct ItemState {
        bool selected = false;
        bool grayed = false;
        bool checked = false;
    };

    static constexpr int kSeparatorHeight = 10;
    static constexpr int kCommandExtra = 10;
    static constexpr int kSubMenuExtra = 25;

    CMenuEx();
    ~CMenuEx();
    CMenuEx(const CMenuEx&) = delete;
    CMenuEx& operator=(const CMenuEx&) = delete;

    // Discards what the menu held and copies the resource's items; false for an unknown resource.
    bool LoadMenu(int resourceId);
    // The same from items at hand (sub-menus, pruned menus).
    bool LoadFromItems(const MenuItems& items);
    void SetPopupFlag(int flag) { m_bPopup = flag; }
    int PopupFlag() const { return m_bPopup; }
    // Gives every record, sub-menus too, the image list (not owned); nothing for none.
    void SetImageList(const MenuImageList* images);
    // The record of the j-th command id gets image j (the last match wins); sub-menus too.
    void SetImageIndices(const int* ids, int count);
    // The sub-menu of the record at the position as loaded; null past the end or for another item.
    CMenuEx* GetSubMenuAt(int position) const;
    void Cleanup();

    const std::vector<std::unique_ptr<ItemRecord>>& Records() const { return m_records; }
    const MenuImageList* ImageList() const { return m_pImages; }

    // Item size: commands text width + 30 by 22, sub-menu items text width + 45 by 22, separators 0 by 10.
    static void MeasureItem(const ItemRecord& record, int& width, int& height);
    // The text width of a record, measured in the menu font.
    static int TextWidth(const std::string& text);
    // Draws one pop-up item into its rectangle.
    static void DrawItem(gdi::Dc& dc, const ItemRecord& record, const gdi::Rect& rect, const ItemState& state);
    static const gdi::Font& MenuFont();

    // Menu windows from the records. Every chosen command goes to the handler; before a pull-down opens,
    // the state query gives each of its commands its enabled and checked state.
    using CommandHandler = std::function<void(int)>;
    using StateQuery = std::function<ItemState(int)>;
    QMenuBar* CreateMenuBar(QWidget* parent, CommandHandler onCommand, StateQuery query) const;
    QMenu* CreatePopupMenu(QWidget* parent, CommandHandler onCommand, StateQuery query) const;

private:
    bool AppendItem(const MenuItem& item);
    void FillMenu(QMenu& menu, const CommandHandler& onCommand, const StateQuery& query) const;

    int m_bPopup = 0;
    const MenuImageList* m_pImages = nullptr;
    std::vector<std::unique_ptr<ItemRecord>> m_records;
    bool m_bLoaded = false;
};
