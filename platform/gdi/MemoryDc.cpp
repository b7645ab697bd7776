/*
 * Lets the base context paint on m_image. Begin and End bracket each image, and End has to come
 * before the image is replaced or destroyed.
 */
#include "platform/gdi/MemoryDc.h"

namespace gdi {

MemoryDc::MemoryDc(int width, int height) : m_image(Bitmap::Create(std::max(1, width), std::max(1, height)).Image()) {
    Begin(&m_image);
}

MemoryDc::MemoryDc(const Bitmap& bitmap) {
    m_image = bitmap.IsNull() ? Bitmap::Create(1, 1).Image() : bitmap.Image().copy();
    Begin(&m_image);
}

MemoryDc::~MemoryDc() {
    // Runs here because m_image is destroyed before the base class destructor starts.
    End();
}

Bitmap MemoryDc::SelectBitmap(const Bitmap& bitmap) {
    // Read before End and set again after Begin, so the drawing state survives the change of
    // bitmap.
    const Selection selection = GetSelection();
    const COLORREF text = GetTextColor();
    const COLORREF bk = GetBkColor();
    const int mode = GetBkMode();
    End();
    Bitmap old(m_image.copy());
    m_image = bitmap.IsNull() ? Bitmap::Create(1, 1).Image() : bitmap.Image().copy();
    Begin(&m_image);
    SetSelection(selection);
    SetTextColor(text);
    SetBkColor(bk);
    SetBkMode(mode);
    return old;
}

Bitmap MemoryDc::GetBitmap() const {
    return Bitmap(m_image.copy());
}

} // namespace gdi
