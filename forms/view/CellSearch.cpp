/*
 * Asks the pages in order for the next cell and returns the first answer. Only the page that holds
 * the current cell may pass the search to a neighbour page or ask for a scroll, so a result
 * without a cell is normal and callers must test for null.
 */
#include "forms/view/CellSearch.h"

#include "forms/hooks/ItemView.h"

namespace forms {

CellSearchResult SearchNextCell(const FormDocument::PageList& pages, CObjLayerCellItem* current, int request) {
    CellSearchResult result;
    if (current == nullptr) {
        return result;
    }
    const std::size_t count = pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        CObjPageItem& page = *pages[i];
        if (CObjLayerCellItem* next = page.NextCellAfter(request, current)) {
            return {next, 0};
        }
        if (!page.ContainsCell(current)) {
            continue;
        }
        // Other requests, such as kMoveNext, end without a cell or scroll once no page answers.
        if (request == ItemView::kMoveUp) {
            if (i > 0) {
                if (CObjLayerCellItem* last = pages[i - 1]->m_rootLayer.FindLastCell()) {
                    return {last, 0};
                }
            } else {
                result.scroll = -kEdgeScrollStep;
            }
        } else if (request == ItemView::kMoveDownSameColumn || request == ItemView::kMoveDownNextRow) {
            if (i + 1 < count) {
                if (CObjLayerCellItem* first = pages[i + 1]->FindFirstCell()) {
                    return {first, 0};
                }
            } else if (request == ItemView::kMoveDownSameColumn) {
                // Only the same-column move scrolls at the bottom; kMoveDownNextRow on the last
                // page leaves scroll at 0.
                result.scroll = kEdgeScrollStep;
            }
        }
    }
    return result;
}

} // namespace forms
