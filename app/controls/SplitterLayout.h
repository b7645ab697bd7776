#pragma once

#include "platform/gdi/Geometry.h"

// The geometry of a splitter bar: a bounding rectangle of the parent divided into a first (left or
// upper) pane, the 7-pixel bar and a second pane at a position in percent. The host reads the panes and
// the position directly.
class SplitterLayout {
public:
    static constexpr int kBarThickness = 7;
    // The collapse button reaches this far above and below the bar's middle.
    static constexpr int kButtonReach = 40;

    double m_dPosition = 0;
    gdi::Rect m_rcFirst;
    gdi::Rect m_rcSecond;
    gdi::Rect m_rcBounds;
    gdi::Rect m_rcBar;
    // The collapse button's click area, in the bar's own coordinates.
    gdi::Rect m_rcButton;
    bool m_bVertical = true;
    bool m_bCollapsed = false;

    // Lays out the panes and the bar for a division coordinate; 0 takes it from the position (a collapsed
    // vertical bar goes to the left edge). The bar never leaves the bounds, so no pane is narrower than 0.
    void CalcRects(int division = 0);
    // The drag outline moved along the bar's axis and put back against the edge it reached or passed.
    gdi::Rect MoveOutline(gdi::Rect outline, int delta) const;
    // Lays out at the middle of the outline and takes the new position from the two panes' extents.
    void EndDrag(const gdi::Rect& outline);
    // The division the bounds and the position give (before any collapse).
    int DivisionFromPosition() const;
};
