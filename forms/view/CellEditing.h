#pragma once

#include "forms/model/CObjLayerCellItem.h"

// The rules of in-place editing in the form view: which editor serves a cell, where it stands over the
// cell, and whether a navigation key may leave the cell.
namespace forms {

enum class EditorKind { None, OneLine, MultiLine, Choice };

// Navigation by Tab or Enter: to the next cell on the right, else down to the next row.
inline constexpr int kMoveNext = 5;

// One-line text gets the one-line editor, multi-line text and attachment lists the multi-line editor,
// choices the choice list; captions and the other kinds none.
EditorKind EditorForKind(int kind);

// The editor's rectangle in document coordinates: the cell shrunk by 3 on the left and top and 2 on the
// right and bottom; one-line and choice editors 18 and 22 pixels high in its middle; the
// other-circumstances cell between its two bands and the opinion cells in their upper three fifths; an
// attachment list above its file rows.
Rect EditorRectFor(const CObjLayerCellItem& cell);

// Whether a navigation key may leave the cell: never without one; always when the form is not
// editable; Up and Down stay in a choice list and Tab and Enter in multi-line text and attachment
// lists unless Shift is held.
bool AcceptsNavigationKey(const CObjLayerCellItem* cell, bool editable, int request, bool shift);

} // namespace forms
