/*
 * Gives drawing code a bitmap with the target's own coordinates, which is why its size comes from
 * the right and bottom edges; the destructor does the copying, so the target must outlive the
 * buffer.
 */
#include "common/widgets/CBufferDC.h"

gdi::Rect CBufferDC::Resolve(gdi::Dc& target, gdi::Rect rect) {
    if (rect.IsRectEmpty()) {
        target.GetClipBox(rect);
    }
    return rect;
}

CBufferDC::CBufferDC(gdi::Dc& target, gdi::Rect rect)
    : gdi::MemoryDc(std::max(1, Resolve(target, rect).right), std::max(1, Resolve(target, rect).bottom)),
      m_target(target), m_rect(Resolve(target, rect)) {
    SelectObject(target.GetCurrentFont());
    IntersectClipRect(m_rect);
}

CBufferDC::~CBufferDC() {
    m_target.BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), *this, m_rect.left, m_rect.top,
                    gdi::SRCCOPY);
}
