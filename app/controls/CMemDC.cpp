/*
 * Buffers the clip box of a paint context in memory and copies it to the target on destruction.
 */
#include "app/controls/CMemDC.h"

CMemDC::CMemDC(gdi::Dc& target) : m_target(target) {
    if (target.IsPrinting()) {
        return;
    }
    target.GetClipBox(m_clip);
    if (m_clip.IsRectEmpty()) {
        return;
    }
    m_memory = std::make_unique<gdi::MemoryDc>(m_clip.Width(), m_clip.Height());
    // A clip box starting at (50, 20) puts that point on the bitmap's first pixel.
    m_memory->SetWindowOrg(m_clip.left, m_clip.top);
    m_memory->SelectObject(target.GetCurrentFont());
}

CMemDC::~CMemDC() {
    if (m_memory) {
        m_memory->SetWindowOrg(0, 0);
        m_target.BitBlt(m_clip.left, m_clip.top, m_clip.Width(), m_clip.Height(), *m_memory, 0, 0, gdi::SRCCOPY);
    }
}
