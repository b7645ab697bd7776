// Drawing of a layer: its children and cells, the cell edges it outlines, the current cell's mark.
#include "forms/draw/DrawHelpers.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"

namespace forms {

namespace {
constexpr ColorRef kCurrentCellMark = gdi::RGB(242, 158, 44);
// The four low bits, 1 + 2 + 4 + 8, one for each side.
constexpr int kAllEdges = 15;
} // namespace

// The order matters: the cells fill their boxes, so lines drawn earlier would be partly painted
// over by a neighbour.
void CObjLayer::Draw(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    if (!v.IsRectVisible(m_rect)) {
        return;
    }
    for (auto& child : m_childLayers) {
        child->Draw(services, dc);
    }
    for (auto& cell : m_cells) {
        cell->Draw(services, dc);
    }
    if (m_edgeFlag == 0) {
        DrawRectEdges(dc, m_rect, 0, 1, kAllEdges);
        for (auto& cell : m_cells) {
            // With edge flag 0 the cells drew no outline of their own; only the sides in the mask
            // get a line, and a mask of 0 gives none.
            if (cell->m_edgeMask > 0) {
                DrawRectEdges(dc, cell->m_rect, 0, 1, cell->m_edgeMask);
            }
        }
    }
    // The mark of the current cell belongs to the screen and must not reach paper or an exported
    // file.
    if (!v.IsPrinting() && !v.IsExporting()) {
        for (auto& cell : m_cells) {
            if (cell.get() == v.CurrentCell()) {
                DrawRectEdges(dc, Shrunk(cell->m_rect, 2, 2, 1, 1), kCurrentCellMark, 2, kAllEdges);
            }
        }
    }
    SelectStyle(dc);
    DrawRectEdges(dc, m_rect, 0, 1, kAllEdges);
    RestoreStyle(dc);
}

} // namespace forms
