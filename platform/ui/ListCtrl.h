#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Colour.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <QTreeView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The report list of the dialogs: columns with headings, formats and widths, rows of cell texts by index,
// item data, selection and check states, a small-image list for column 0. Rows and columns are counted
// from 0; a call with an index outside the list does nothing and answers false, -1 or an empty text.
// The rows are plain values that the view asks for as it paints, so only the rows in sight cost anything
// to show. A list that can hold thousands of rows (persons, archives) makes its ListRows off the window
// thread and hands them over whole with SetRows.
namespace ui {

class ListModel;

// One row as the list keeps it: the cell texts by column (missing cells are empty), the item data, the
// image of column 0 and the check state.
struct ListRow {
    std::vector<QString> texts;
    std::uintptr_t data = 0;
    int image = -1;
    bool checked = false;

    // The cells from the first column on.
    static ListRow Of(const std::vector<std::string>& cells);
    void SetText(int column, std::string_view text);
};

// Column formats.
inline constexpr int LVCFMT_LEFT = 0x0;
inline constexpr int LVCFMT_RIGHT = 0x1;
inline constexpr int LVCFMT_CENTER = 0x2;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x3;
inline constexpr int LVCFMT_IMAGE = 0x800;
inline constexpr int LVCFMT_BITMAP_ON_RIGHT = 0x1000;
inline constexpr int LVCFMT_COL_HAS_IMAGES = 0x8000;

// Item states; the state image (1 unchecked, 2 checked) sits in the bits of the state-image mask.
inline constexpr unsigned LVIS_FOCUSED = 0x1;
inline constexpr unsigned LVIS_SELECTED = 0x2;
inline constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr unsigned IndexToStateImageMask(unsigned index) {
    return index << 12;
}

// Extended styles.
inline constexpr unsigned LVS_EX_GRIDLINES = 0x1;
inline constexpr unsigned LVS_EX_CHECKBOXES = 0x4;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;

class ListCtrl : public QTreeView {
public:
    explicit ListCtrl(QWidget* parent = nullptr);
    ~ListCtrl() override;

    // Columns. InsertColumn answers the new column's index; a width below 0 takes the heading's width.
    int InsertColumn(int column, std::string_view heading, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    std::string GetColumnHeading(int column) const;
    int GetColumnFormat(int column) const;

    // Rows. InsertItem answers the new row's index (a row past the end is appended), -1 on failure.
    int InsertItem(int row, std::string_view text, int image = -1);
    int GetItemCount() const;
    bool DeleteItem(int row);
    bool DeleteAllItems();
    // Deletes at once the rows marked true (rows past the vector stay); selection and focus go.
    void DeleteItems(const std::vector<bool>& rows);
    bool SetItemText(int row, int column, std::string_view text);
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, std::uintptr_t data);
    std::uintptr_t GetItemData(int row) const;
    int GetItemImage(int row) const;
    bool SetItemImage(int row, int image);
    // All rows at once, in place of those the list held (selection and focus go with them).
    void SetRows(std::vector<ListRow> rows);

    // States: LVIS_SELECTED, LVIS_FOCUSED and the state image.
    unsigned GetItemState(int row, unsigned mask) const;
    bool SetItemState(int row, unsigned state, unsigned mask);
    bool GetCheck(int row) const;
    bool SetCheck(int row, bool checked);
    // The check states of every row, and all of them set at once (a shorter vector leaves the rows after it).
    std::vector<bool> GetChecks() const;
    void SetChecks(const std::vector<bool>& checks);
    void SetAllChecks(bool checked);
    int GetCheckedCount() const;
    int GetSelectedCount() const;
    // The next selected row after the given one (-1: from the top), or -1.
    int GetNextSelectedItem(int after) const;
    bool EnsureVisible(int row, bool partialOk);

    unsigned GetExtendedStyle() const { return m_extendedStyle; }
    void SetExtendedStyle(unsigned style);

    // The small images of column 0: a strip of images of the given width, the key colour transparent.
    void SetSmallImageList(const gdi::Bitmap& strip, int imageWidth, gdi::COLORREF key);
    int GetSmallImageCount() const { return static_cast<int>(m_smallImages.size()); }
    const QImage* GetSmallImage(int index) const;

    // The view's index of a cell (invalid outside the list), and the row of an index (-1 for none).
    QModelIndex RowIndex(int row, int column = 0) const;
    static int RowOf(const QModelIndex& index);

    // Brings the index's row into sight and leaves the columns where they stand: a cell wider than the list
    // (a long name column) would otherwise slide the columns before it out of sight on a click.
    void scrollTo(const QModelIndex& index, ScrollHint hint = QAbstractItemView::EnsureVisible) override;

protected:
    // Called when a row's state image changed (a check box was ticked or cleared, by hand or by call); -1 when
    // the states of many rows changed at once.
    virtual void OnStateImageChanged(int row);
    // Row height in pixels; 0 or less takes the height the font gives.
    void SetFixedRowHeight(int height);
    int FixedRowHeight() const { return m_rowHeight; }

private:
    friend class ListModel;

    ListModel* m_model;
    unsigned m_extendedStyle = 0;
    int m_rowHeight = 0;
    std::vector<QImage> m_smallImages;
    std::vector<QIcon> m_smallIcons;
};

} // namespace ui
