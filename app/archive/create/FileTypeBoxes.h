#pragma once

#include "platform/gdi/Geometry.h"

#include <array>

namespace gdi {
class Dc;
}
namespace ui {
class Dialog;
}

// The four file-type boxes (JPG, Word, Excel, PDF) of the disciplinary-record and attachment dialogs:
// hidden places in the template whose rectangles the dialog paints, chosen by a click inside one.
class FileTypeBoxes {
public:
    enum Type { Jpg = 0, Word = 1, Excel = 2, Pdf = 3 };

    // Takes the rectangles of the four places, in dialog coordinates.
    void Capture(const ui::Dialog& dialog);
    void Draw(gdi::Dc& dc) const;
    // True when the point chose a box; the dialog then repaints the boxes.
    bool Click(gdi::Point point);
    // The four rectangles widened by one pixel, for repainting.
    gdi::Rect Bounds() const;

    int m_nType = Jpg;
    std::array<gdi::Rect, 4> m_rects{};
};
