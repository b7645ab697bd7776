#pragma once

#include "forms/draw/CDrawStyle.h"
#include "platform/gdi/Dc.h"

#include <QAbstractScrollArea>
#include <vector>

class CEditSearch;

// The rows of a search box's drop-down list: the rows that match the box's filter text in rows 22 pixels
// high, under a header band with the column captions when there is more than one column, the selected
// row blue with white text, the matched part of each cell marked red.
class CPopupView : public QAbstractScrollArea {
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderHeight = 28;
    static constexpr gdi::COLORREF kSelectedBack = 0xC56A31;
    static constexpr gdi::COLORREF kHeaderBack = 0xDEDEDE;
    static constexpr gdi::COLORREF kHeaderLine = 0x969696;
    // The pause between a click on a row and the choice, so the user sees the row taken.
    static constexpr int kChoiceDelayMs = 100;

    CPopupView(QWidget* parent, CEditSearch* edit);
    ~CPopupView() override;

    // Works out the visible rows from the box's filter text and selects the first.
    void Reload();
    void SelectNext();
    void SelectPrev();
    // Scroll sizes of 10 by 10 with the default steps: nothing to scroll until the rows are known.
    void SetScrollSizesDefault();

    const std::vector<int>& VisibleRows() const { return m_arrVisible; }
    int GetSelected() const { return m_nSelected; }
    bool NeedsScrollBar() const { return m_bNeedScroll; }
    const std::vector<int>& ColumnEdges() const { return m_arrEdges; }
    bool HasHeader() const;

    // Draws the header band and the rows; the header's width leaves out a shown scroll bar.
    void DrawHeader(gdi::Dc& dc, int width);
    void DrawRows(gdi::Dc& dc, const gdi::Rect& clip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Header;

    void UpdateScrollRange();
    void Select(int position);
    void ScrollToShow(int position);
    int ScrollY() const;

    bool m_bNeedScroll = false;
    CEditSearch* m_pEdit;
    int m_nSelected = -1;
    gdi::Rect m_rcClip;
    std::vector<int> m_arrVisible;
    forms::CDrawStyle m_style;
    std::vector<int> m_arrEdges{100};
    Header* m_pHeader = nullptr;
};
