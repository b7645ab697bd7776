#pragma once

#include "forms/document/FormDocument.h"

// The search for the next input cell across the pages of a form. Inside a page the page itself answers
// (with the same navigation request); between
// pages Up continues at the last input cell of the page above and Down at the first one of the page
// below. At the very top or bottom of the form there is no cell, and the view scrolls a little instead.
namespace forms {

inline constexpr int kEdgeScrollStep = 30;

struct CellSearchResult {
    CObjLayerCellItem* cell = nullptr;
    // Vertical scroll wanted when no cell was found at the edge of the form: −30 up, +30 down, or 0.
    int scroll = 0;
};

CellSearchResult SearchNextCell(const FormDocument::PageList& pages, CObjLayerCellItem* current, int request);

} // namespace forms
