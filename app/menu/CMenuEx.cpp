/*
 * Turns menu items into a tree of records and makes Qt menus from that tree. Loading fills the
 * records, sub-menus being nested CMenuEx objects; the image list and then the image indices are
 * laid over them, and FillMenu walks the same tree to create the actions. Each action of a
 * pull-down or pop-up is tied to its record, through which its command id is found again when the
 * menu opens. Load first, then set the images, then create the windows, and keep the records while
 * those windows are in use.
 */
#include "app/menu/CMenuEx.h"

#include "app/menu/MenuResources.h"
#include "app/menu/MenuStyle.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/Constants.h"
#include "platform/gdi/MemoryDc.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The columns of an item hang on the icon cell: 20 for the icon, a gutter of 22, and text from 30.
// kItemGrowth is added to both the width and the height of an item when it is measured.
constexpr int kIconCell = 20;
constexpr int kGutterWidth = kIconCell + 2;
constexpr int kTextLeft = kIconCell + 10;
constexpr int kItemGrowth = 20;

} // namespace

CMenuEx::CMenuEx() = default;

CMenuEx::~CMenuEx() {
    Cleanup();
}

bool CMenuEx::LoadMenu(int resourceId) {
    const MenuItems* items = FindMenuResource(resourceId);
    if (items == nullptr) {
        return false;
    }
    return LoadFromItems(*items);
}

// Old records go first, so loading replaces and never appends. This also ends the life of records
// that menus made earlier may point to, so do not reload under a live menu.
bool CMenuEx::LoadFromItems(const MenuItems& items) {
    Cleanup();
    m_bLoaded = true;
    for (const MenuItem& item : items) {
        if (!AppendItem(item)) {
            return false;
        }
    }
    return true;
}

bool CMenuEx::AppendItem(const MenuItem& item) {
    auto record = std::make_unique<ItemRecord>();
    record->text = item.text;
    record->id = item.id;
    // The list current at loading is taken over, and may still be null. A nested CMenuEx starts
    // without one, so SetImageList has to run after loading to reach the sub-menus.
    record->images = m_pImages;
    if (item.IsSeparator()) {
        record->width = 0;
        record->heightBase = kSeparatorHeight;
    } else if (item.IsSubMenu()) {
        // A text 40 wide is stored as 65, and MeasureItem makes it 85.
        record->width = TextWidth(item.text) + kSubMenuExtra;
        record->subMenuFlag = true;
        record->subMenu = std::make_unique<CMenuEx>();
        record->subMenu->SetPopupFlag(1);
        if (!record->subMenu->LoadFromItems(item.items)) {
            return false;
        }
    } else {
        record->width = TextWidth(item.text) + kCommandExtra;
    }
    // The record joins the list only when its sub-menu is complete. Records are held by pointer,
    // so their addresses stay the same when the vector grows.
    m_records.push_back(std::move(record));
    return true;
}

// Null is ignored and does not clear: an earlier list stays in force at every level.
void CMenuEx::SetImageList(const MenuImageList* images) {
    if (images == nullptr) {
        return;
    }
    m_pImages = images;
    for (const auto& record : m_records) {
        record->images = images;
        if (record->subMenu) {
            record->subMenu->SetImageList(images);
        }
    }
}

// Needs the image list first, at each level, or nothing is assigned. With ids {7, 9, 7} the record
// of command 7 ends with image 2, as the search runs on after a match; a command not in the table
// keeps the image it had.
void CMenuEx::SetImageIndices(const int* ids, int count) {
    if (m_pImages == nullptr || ids == nullptr) {
        return;
    }
    for (const auto& record : m_records) {
        if (record->subMenu) {
            record->subMenu->SetImageIndices(ids, count);
            continue;
        }
        if (record->IsSeparator()) {
            continue;
        }
        for (int j = 0; j < count; ++j) {
            if (ids[j] == record->id) {
                record->image = j;
            }
        }
    }
}

// Positions count separators too, as each has a record. The pointer answered is still owned by
// this menu and dies with its record.
CMenuEx* CMenuEx::GetSubMenuAt(int position) const {
    if (position < 0 || position >= static_cast<int>(m_records.size())) {
        return nullptr;
    }
    return m_records[static_cast<std::size_t>(position)]->subMenu.get();
}

// The image list is kept, so that a later load hands it to the new records.
void CMenuEx::Cleanup() {
    while (!m_records.empty()) {
        m_records.pop_back();
    }
    m_bLoaded = false;
}

// Built at first use and shared by measuring, drawing and the Qt menus, so that widths and painted
// text rest on one font.
const gdi::Font& CMenuEx::MenuFont() {
    static const gdi::Font font("宋体", 12, gdi::FW_NORMAL);
    return font;
}

int CMenuEx::TextWidth(const std::string& text) {
    // A context of one pixel is enough, since text is only measured here and not drawn. It is
    // discarded on return, so the former font need not be selected back.
    gdi::MemoryDc dc(1, 1);
    dc.SelectObject(MenuFont());
    return dc.GetTextExtent(text).cx;
}

void CMenuEx::MeasureItem(const ItemRecord& record, int& width, int& height) {
    width = record.width;
    height = record.heightBase;
    // Commands and sub-menus grow from the base height of 2 to 22; a separator keeps its 10 and
    // its width of 0.
    if (!record.IsSeparator()) {
        width += kItemGrowth;
        height += kItemGrowth;
    }
}

// Paints from back to front: background, gutter, selection, text, then check mark or icon.
// Whatever is selected into the context is put back before the return, as the context belongs to
// the caller.
void CMenuEx::DrawItem(gdi::Dc& dc, const ItemRecord& r, const gdi::Rect& rc, const ItemState& state) {
    using namespace menucolours;
    dc.FillSolidRect(rc, kBackground);
    dc.FillSolidRect({rc.left, rc.top, rc.left + kGutterWidth, rc.bottom}, kGutter);

    const bool separator = r.IsSeparator();
    // A grayed item under the pointer gets no selection box, so it does not look as if it could be
    // chosen.
    if (!separator && state.selected && !state.grayed) {
        const gdi::Pen pen(gdi::PS_SOLID, 1, kSelectionBorder);
        const gdi::Brush brush = gdi::Brush::Solid(kSelectionFill);
        const gdi::Pen oldPen = dc.SelectObject(pen);
        const gdi::Brush oldBrush = dc.SelectObject(brush);
        dc.Rectangle(rc);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }

    const int textLeft = rc.left + kTextLeft;
    if (separator) {
        // In a separator 10 high at top 0 the line fills the single row 4. It starts at the text
        // column and leaves the gutter unbroken. The return comes before font and background mode
        // are changed, so nothing has to be restored.
        const int y = rc.top + rc.Height() / 2 - 1;
        dc.FillSolidRect({textLeft, y, rc.right, y + 1}, kSeparator);
        return;
    }
    const gdi::Font oldFont = dc.SelectObject(MenuFont());
    const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
    const gdi::Rect textRect{textLeft, rc.top, rc.right, rc.bottom};
    const unsigned format = gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_EXPANDTABS;
    if (state.grayed) {
        CFuncImage::DrawEmbossedText(dc, textRect, r.text, format);
    } else {
        const gdi::COLORREF oldColour = dc.SetTextColor(kMenuText);
        dc.DrawText(r.text, textRect, format);
        dc.SetTextColor(oldColour);
    }

    // For an item at (0, 0) the cell runs from 1 to 21, the check box from 3 to 19, and the mark's
    // rectangle is raised by 4, to -1 to 15. A checked item shows the mark in place of its icon.
    const gdi::Rect cell{rc.left + 1, rc.top + 1, rc.left + 1 + kIconCell, rc.top + 1 + kIconCell};
    if (state.checked) {
        gdi::Rect box = cell;
        box.DeflateRect(2, 2);
        const gdi::Pen pen(gdi::PS_SOLID, 1, kSelectionBorder);
        const gdi::Brush brush = gdi::Brush::Solid(kSelectionFill);
        const gdi::Pen oldPen = dc.SelectObject(pen);
        const gdi::Brush oldBrush = dc.SelectObject(brush);
        dc.Rectangle(box);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        gdi::Rect mark = box;
        mark.OffsetRect(0, -4);
        const unsigned centred = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
        if (state.grayed) {
            CFuncImage::DrawEmbossedText(dc, mark, "√", centred);
        } else {
            const gdi::COLORREF oldColour = dc.SetTextColor(kMenuText);
            dc.DrawText("√", mark, centred);
            dc.SetTextColor(oldColour);
        }
    } else if (r.images != nullptr && r.image >= 0) {
        const QImage icon = r.images->Image(r.image);
        const int x = cell.left + 2;
        const int y = cell.top + 3;
        // Grayed is tested before selected, so a disabled icon is never lifted.
        if (state.grayed) {
            CFuncImage::DrawIconGrayscale(dc, icon, x, y - 2);
        } else if (state.selected) {
            // The silhouette a pixel lower right, the icon lifted above it.
            QImage silhouette(icon.width(), std::min(15, icon.height()), QImage::Format_ARGB32);
            const QRgb shade =
                qRgb(gdi::GetRValue(kSilhouette), gdi::GetGValue(kSilhouette), gdi::GetBValue(kSilhouette));
            // Every pixel that is not fully transparent becomes solid shade, even a faint edge
            // pixel; the others stay clear. At most 15 rows are copied.
            for (int sy = 0; sy < silhouette.height(); ++sy) {
                for (int sx = 0; sx < silhouette.width(); ++sx) {
                    silhouette.setPixel(sx, sy, qAlpha(icon.pixel(sx, sy)) > 0 ? shade : qRgba(0, 0, 0, 0));
                }
            }
            dc.DrawImage({x, y, x + silhouette.width(), y + silhouette.height()}, silhouette);
            // Drawn after the silhouette and one pixel up and left of the normal place, so the
            // shade shows only along the lower right.
            dc.DrawImage({x - 1, y - 1, x - 1 + icon.width(), y - 1 + icon.height()}, icon);
        } else {
            dc.DrawImage({x, y, x + icon.width(), y + icon.height()}, icon);
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

void CMenuEx::FillMenu(QMenu& menu, const CommandHandler& onCommand, const StateQuery& query) const {
    menu.setStyle(&MenuStyle::Instance());
    menu.setFont(MenuFont().QtFont());
    for (const auto& record : m_records) {
        QAction* action = nullptr;
        const QString text = QString::fromStdString(record->text);
        if (record->IsSeparator()) {
            action = menu.addSeparator();
        } else if (record->subMenu) {
            QMenu* sub = menu.addMenu(text);
            // Each level connects its own aboutToShow, so the states of a sub-menu are asked for
            // when it opens, not together with its parent's.
            record->subMenu->FillMenu(*sub, onCommand, query);
            action = sub->menuAction();
        } else {
            action = menu.addAction(text);
            // The connection carries its own copies of the id and the handler and does not read
            // the record when the command is chosen.
            const int id = record->id;
            QObject::connect(action, &QAction::triggered, &menu, [onCommand, id] {
                if (onCommand) {
                    onCommand(id);
                }
            });
        }
        // The action gets a plain pointer and no ownership: the record must outlive the use of the
        // menu.
        MenuStyle::SetRecord(action, record.get());
    }
    // The menu is also the context of the connection, which therefore ends with it, so the
    // captured reference is not used afterwards.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, query] {
        if (!query) {
            return;
        }
        for (QAction* action : menu.actions()) {
            const ItemRecord* record = MenuStyle::RecordOf(action);
            if (record == nullptr || record->IsSeparator() || record->subMenu) {
                continue;
            }
            const ItemState state = query(record->id);
            action->setEnabled(!state.grayed);
            // Checkable must come first, since Qt ignores setChecked on an action that is not
            // checkable. An unchecked command is made non-checkable, so that a click does not
            // toggle a mark by itself.
            action->setCheckable(state.checked);
            action->setChecked(state.checked);
        }
    });
}

QMenuBar* CMenuEx::CreateMenuBar(QWidget* parent, CommandHandler onCommand, StateQuery query) const {
    auto* bar = new QMenuBar(parent);
    bar->setFont(MenuFont().QtFont());
    // Separators have no place on the bar and are skipped. Commands standing directly on it call
    // the handler, but the state query reaches only the pull-downs.
    for (const auto& record : m_records) {
        const QString text = QString::fromStdString(record->text);
        if (record->subMenu) {
            QMenu* menu = bar->addMenu(text);
            record->subMenu->FillMenu(*menu, onCommand, query);
        } else if (!record->IsSeparator()) {
            QAction* action = bar->addAction(text);
            const int id = record->id;
            QObject::connect(action, &QAction::triggered, bar, [onCommand, id] {
                if (onCommand) {
                    onCommand(id);
                }
            });
        }
    }
    return bar;
}

QMenu* CMenuEx::CreatePopupMenu(QWidget* parent, CommandHandler onCommand, StateQuery query) const {
    // A given parent owns the menu and deletes it; with a null parent that falls to the caller.
    auto* menu = new QMenu(parent);
    FillMenu(*menu, onCommand, query);
    return menu;
}
