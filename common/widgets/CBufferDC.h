#pragma once

#include "platform/gdi/MemoryDc.h"

// An off-screen context over a target: drawing lands in a bitmap of (rectangle right) x (rectangle
// bottom) and the rectangle is copied to the target at the same place in one step when the scope ends.
// An empty rectangle means the target's clip box.
class CBufferDC : public gdi::MemoryDc {
public:
    CBufferDC(gdi::Dc& target, gdi::Rect rect = {});
    ~CBufferDC() override;

private:
    static gdi::Rect Resolve(gdi::Dc& target, gdi::Rect rect);
    gdi::Dc& m_target;
    gdi::Rect m_rect;
};
