/*
 * Computes where a splitter's two panes and its bar lie, and turns a finished drag back into a
 * percentage. MoveOutline changes only the outline it is given; EndDrag then lays out through
 * CalcRects and updates m_dPosition from the resulting panes. CalcRects reads the bounds, the
 * direction and, for a division of 0, the position, so these must be set before it is called.
 */
#include "app/controls/SplitterLayout.h"

#include <algorithm>

namespace {

// The bar's leading edge lies this far before the division on horizontal bars.
constexpr int kHorizontalLead = 3;

} // namespace

int SplitterLayout::DivisionFromPosition() const {
    // Bounds from 100 to 300 at 25 percent give 25 * 200 * 0.01 + 100 = 150; the cast drops a
    // fraction.
    if (m_bVertical) {
        return static_cast<int>(m_dPosition * (m_rcBounds.right - m_rcBounds.left) * 0.01 + m_rcBounds.left);
    }
    return static_cast<int>((m_rcBounds.bottom - m_rcBounds.top) * m_dPosition * 0.01 + m_rcBounds.top);
}

void SplitterLayout::CalcRects(int division) {
    m_rcFirst = m_rcBounds;
    m_rcSecond = m_rcBounds;
    m_rcBar = m_rcBounds;
    if (m_bVertical) {
        int d = division;
        if (d == 0) {
            d = m_bCollapsed ? m_rcBounds.left : DivisionFromPosition();
        }
        // The left bound is applied last, so it wins when the bounds are narrower than the bar.
        d = std::max(m_rcBounds.left, std::min(d, m_rcBounds.right - kBarThickness));
        m_rcBar.left = d;
        m_rcBar.right = d + kBarThickness;
        m_rcFirst.right = d;
        m_rcSecond.left = d + kBarThickness;
        const int middle = m_rcBar.Height() / 2;
        m_rcButton = gdi::Rect(0, middle - kButtonReach, kBarThickness, middle + kButtonReach);
    } else {
        int d = division == 0 ? DivisionFromPosition() : division;
        // A division at 100 puts the bar from 97 to 104, so the limits leave 3 pixels before the
        // division and 4 after it.
        d = std::max(m_rcBounds.top + kHorizontalLead,
                     std::min(d, m_rcBounds.bottom - (kBarThickness - kHorizontalLead)));
        m_rcBar.top = d - kHorizontalLead;
        m_rcBar.bottom = d + (kBarThickness - kHorizontalLead);
        m_rcFirst.bottom = m_rcBar.top;
        m_rcSecond.top = m_rcBar.bottom;
        m_rcButton = gdi::Rect();
    }
}

gdi::Rect SplitterLayout::MoveOutline(gdi::Rect outline, int delta) const {
    if (m_bVertical) {
        outline.OffsetRect(delta, 0);
        // The far edge is corrected first and the near edge last, so an outline larger than the
        // bounds ends up at the near edge.
        if (outline.right >= m_rcBounds.right) {
            outline.OffsetRect(m_rcBounds.right - outline.right, 0);
        }
        if (outline.left < m_rcBounds.left) {
            outline.OffsetRect(m_rcBounds.left - outline.left, 0);
        }
    } else {
        outline.OffsetRect(0, delta);
        if (outline.bottom >= m_rcBounds.bottom) {
            outline.OffsetRect(0, m_rcBounds.bottom - outline.bottom);
        }
        if (outline.top < m_rcBounds.top) {
            outline.OffsetRect(0, m_rcBounds.top - outline.top);
        }
    }
    return outline;
}

void SplitterLayout::EndDrag(const gdi::Rect& outline) {
    const int d = m_bVertical ? (outline.left + outline.right) / 2 : (outline.top + outline.bottom) / 2;
    CalcRects(d);
    const int first = m_bVertical ? m_rcFirst.Width() : m_rcFirst.Height();
    const int second = m_bVertical ? m_rcSecond.Width() : m_rcSecond.Height();
    // Panes of 60 and 140 give 30 percent, the bar not counted; when both are 0 the old position
    // stays.
    if (first + second > 0) {
        m_dPosition = 100.0 * first / (first + second);
    }
}
