#pragma once

#include "platform/gdi/Dc.h"
#include "platform/ui/ListCtrl.h"

#include <string>

// The report list of the dialogs that show rows from the database: striped rows of a fixed height,
// the small image of column 0, cells aligned as their column headings say; a right click anywhere on
// the rows copies the whole table as text to the clipboard.
class CGridListCtrl : public ui::ListCtrl {
public:
    static constexpr gdi::COLORREF kSelectedBack = 0xC56A31;
    static constexpr gdi::COLORREF kOddBack = 0xF0F0F0;
    static constexpr gdi::COLORREF kEvenBack = 0xFFFFFF;
    // The longest cell text the list hands out, in GBK bytes.
    static constexpr std::size_t kMaxCellText = 254;
    static constexpr const char* kCopied = "表格数据已经成功复制到了剪贴板！";
    static constexpr const char* kCopyFailed = "表格数据复制到剪贴板失败！";

    explicit CGridListCtrl(QWidget* parent = nullptr);
    ~CGridListCtrl() override;

    // Rows are measured again at once; 0 or less keeps the height the font gives.
    void SetRowHeight(int height);
    // Selects the row (other rows keep their state) and scrolls it into view, partly visible allowed.
    void SelectRow(int row);
    int GetFirstSelectedRow() const;
    std::string GetCellText(int row, int column) const;
    // Puts the columns wider than 0 with all rows on the clipboard as tab-separated text and says so, or
    // says that the clipboard refused it.
    void CopyTableToClipboard();

    int m_nRowHeight = 18;

protected:
    // Draws one row into its rectangle (the whole width of the columns).
    virtual void DrawItem(gdi::Dc& dc, int row, const gdi::Rect& rowRect) const;

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
};
