#pragma once

#include "platform/gdi/MemoryDc.h"

#include <memory>

// An off-screen context over a paint context: callers draw in the target's coordinates through Dc();
// the clip box is copied back in one step at the end. Over a printer it draws straight into the target.
class CMemDC {
public:
    explicit CMemDC(gdi::Dc& target);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    gdi::Dc& Dc() { return m_memory ? static_cast<gdi::Dc&>(*m_memory) : m_target; }
    bool IsOffScreen() const { return m_memory != nullptr; }

private:
    gdi::Dc& m_target;
    gdi::Rect m_clip;
    std::unique_ptr<gdi::MemoryDc> m_memory;
};
