/*
 * Paints four boxes and tracks which one is selected. Capture must come first, since it reads the
 * rectangles that Draw, Click and Bounds share. Click changes m_nType, and the next Draw shows the
 * new selection; the index into m_rects, kBoxIds and kBitmaps is also the Type value.
 */
#include "app/archive/create/FileTypeBoxes.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/Dialog.h"

namespace {

// The order must follow FileTypeBoxes::Type, and kBitmaps must keep the same order: index 1 is
// Word in all three.
constexpr int kBoxIds[4] = {IDC_TYPE_JPG, IDC_TYPE_WORD, IDC_TYPE_EXCEL, IDC_TYPE_PDF};
constexpr int kBitmaps[4] = {326, 324, 325, 327};
constexpr gdi::COLORREF kSelectedFill = gdi::RGB(186, 189, 209);
constexpr gdi::COLORREF kSelectedFrame = gdi::RGB(242, 158, 42);
constexpr gdi::COLORREF kFill = gdi::RGB(230, 230, 230);
constexpr gdi::COLORREF kFrame = gdi::RGB(186, 189, 209);
constexpr gdi::COLORREF kMagenta = gdi::RGB(255, 0, 255);
constexpr int kBitmapOffset = 10;
// The box pictures are 32 pixels square.
constexpr int kBitmapSize = 32;

// The four strips lie inside the rectangle, so a thicker frame does not grow the box.
void Frame(gdi::Dc& dc, const gdi::Rect& r, int width, gdi::COLORREF colour) {
    dc.FillSolidRect({r.left, r.top, r.right, r.top + width}, colour);
    dc.FillSolidRect({r.left, r.bottom - width, r.right, r.bottom}, colour);
    dc.FillSolidRect({r.left, r.top, r.left + width, r.bottom}, colour);
    dc.FillSolidRect({r.right - width, r.top, r.right, r.bottom}, colour);
}

} // namespace

void FileTypeBoxes::Capture(const ui::Dialog& dialog) {
    for (int i = 0; i < 4; ++i) {
        m_rects[static_cast<std::size_t>(i)] = dialog.GetControlRect(dialog.GetDlgItem(kBoxIds[i]));
    }
}

void FileTypeBoxes::Draw(gdi::Dc& dc) const {
    for (int i = 0; i < 4; ++i) {
        const gdi::Rect& r = m_rects[static_cast<std::size_t>(i)];
        const bool selected = i == m_nType;
        // Fill, frame and picture go in this order because each is painted over the one before. A
        // picture that fails to load leaves a plain box that can still be clicked.
        dc.FillSolidRect(r, selected ? kSelectedFill : kFill);
        Frame(dc, r, selected ? 2 : 1, selected ? kSelectedFrame : kFrame);
        const gdi::Bitmap bitmap = gdi::LoadBitmap(kBitmaps[i]);
        if (!bitmap.IsNull()) {
            dc.DrawBitmapTransparent({r.left + kBitmapOffset, r.top + kBitmapOffset,
                                      r.left + kBitmapOffset + kBitmapSize, r.top + kBitmapOffset + kBitmapSize},
                                     bitmap, kMagenta);
        }
    }
}

// A click outside the boxes keeps the selection; one on the box already selected still returns
// true.
bool FileTypeBoxes::Click(gdi::Point point) {
    for (int i = 0; i < 4; ++i) {
        if (m_rects[static_cast<std::size_t>(i)].PtInRect(point)) {
            m_nType = i;
            return true;
        }
    }
    return false;
}

gdi::Rect FileTypeBoxes::Bounds() const {
    // Starting from the first box rather than an empty rectangle keeps the point 0,0 out of the
    // union.
    gdi::Rect all = m_rects[0];
    for (const gdi::Rect& r : m_rects) {
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    all.InflateRect(1, 1);
    return all;
}
