/*
 * Computes page rectangles, zoom conversions and page numbers from the arguments alone. Sizes and
 * positions are truncated to whole pixels, so converting there and back can lose a pixel.
 */
#include "forms/view/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace forms {

ScreenLayout LayOutScreenPages(int pageCount, double zoom, int clientWidth) {
    const int width = static_cast<int>(kScreenPageWidth * zoom);
    const int height = static_cast<int>(kScreenPageHeight * zoom);
    // Turns negative when the page is wider than the client area.
    const int left = (clientWidth - width) / 2;
    ScreenLayout layout;
    int top = 0;
    for (int i = 0; i < pageCount; ++i) {
        // At zoom 1 the first two pages start at 10 and 1189.
        top += kPageGap;
        layout.pages.push_back({left, top, left + width, top + height});
        top += height;
    }
    layout.scrollWidth = width;
    layout.scrollHeight = layout.pages.empty() ? height + 2 * kPageGap : layout.pages.back().bottom + kPageGap;
    return layout;
}

double CalcFitHeightZoom(int clientHeight) {
    // The factor is 1 / 1169, the inverse of kScreenPageHeight, and must change with it: a client
    // height of 1189 gives a zoom of about 1.
    return (clientHeight - 2 * kPageGap) * 0.000855431993156544;
}

int UnzoomedScrollPos(int position, double zoom) {
    // A zoom of zero or less returns the position unchanged instead of dividing by it.
    return zoom > 0 ? static_cast<int>(position / zoom) : position;
}

int ZoomedScrollPos(int unzoomed, double zoom) {
    return static_cast<int>(unzoomed * zoom);
}

bool IsRectInView(const Rect& rect, const Rect& visible) {
    // Works on a copy, because a line's rectangle without width or height would have an empty
    // intersection and never count as visible.
    Rect r = rect;
    if (r.Width() == 0) {
        r.left -= 1;
    }
    if (r.Height() == 0) {
        r.bottom += 1;
    }
    return !r.Intersected(visible).IsRectEmpty();
}

void NumberPages(FormDocument::PageList& pages) {
    int number = 1;
    for (auto& page : pages) {
        page->m_displayNumber = number;
        // The number advances only after a page without titles: a cover and two plain pages get 1,
        // 1, 2.
        if (page->m_titles.empty()) {
            ++number;
        }
    }
}

int PrinterToScreenPixels(int screenDpi, int printerPixels, int printerDpi) {
    if (printerDpi <= 0) {
        return 0;
    }
    // Multiplying as double avoids int overflow; 55 printer pixels at 600 dpi on a 96 dpi screen
    // make 8.8, so 9.
    return static_cast<int>(static_cast<double>(screenDpi) * printerPixels / printerDpi + 0.5);
}

} // namespace forms
