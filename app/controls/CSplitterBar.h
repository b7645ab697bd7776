#pragma once

#include "app/controls/SplitterLayout.h"

#include <QWidget>
#include <memory>

// A thin bar that divides a rectangle of its parent into two panes: the user drags the division with a
// halftone outline or collapses the first pane with the button on the bar. The bar does not move the
// panes: after a collapse or a drag it has its parent lay out again (a resize event of the parent's
// own size), and the parent's size handler places the panes from m_rcFirst and m_rcSecond.
class CSplitterBar : public QWidget, public SplitterLayout {
public:
    // Bitmaps of the bar: its background, and the collapse button in its two states.
    static constexpr int kBackgroundBitmap = 271;
    static constexpr int kCollapsedBitmap = 268;
    static constexpr int kExpandedBitmap = 265;

    explicit CSplitterBar(QWidget* parent = nullptr);
    ~CSplitterBar() override;

    bool Create(QWidget* parent, int id, const gdi::Rect& bounds, int position, bool vertical);
    void SetBounds(int left, int top, int right, int bottom);
    bool IsDragging() const { return m_pOutline != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Outline;

    void MoveToBar();
    void NotifyParent();
    void EndDrag();
    int AxisOf(const QPoint& global) const;

    std::unique_ptr<Outline> m_pOutline;
    gdi::Rect m_rcOutline;
    int m_nLastAxis = 0;
};
