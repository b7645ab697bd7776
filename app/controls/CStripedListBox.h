#pragma once

#include "platform/gdi/Dc.h"

#include <QListWidget>
#include <string>
#include <string_view>

// A list box with the report lists' striped rows: white and light grey by turns, the selected row blue
// with white text, each item's text on one line 4 pixels from the left edge.
class CStripedListBox : public QListWidget {
public:
    static constexpr std::size_t kMaxItemText = 255;

    explicit CStripedListBox(QWidget* parent = nullptr);
    ~CStripedListBox() override;

    // Items are measured again; 0 or less keeps the height the font gives.
    void SetItemHeight(int height);
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    bool DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;
    int GetCurSel() const;
    bool SetCurSel(int index);

    // Draws one item into its rectangle.
    virtual void DrawItem(gdi::Dc& dc, int index, const gdi::Rect& rect, bool selected) const;

    int m_nItemHeight = 20;
};
