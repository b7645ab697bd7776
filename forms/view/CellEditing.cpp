/*
 * Answers three questions about a cell from its kind, without keeping state: the editor, its
 * rectangle and the keys that may leave it. The answers have to agree, so a new editable kind
 * needs a case in each; otherwise it falls to a default with no editor, the whole shrunk cell and
 * no key held back.
 */
#include "forms/view/CellEditing.h"

#include "forms/hooks/ItemView.h"

namespace forms {

namespace {

constexpr int kOneLineHeight = 18;
constexpr int kChoiceHeight = 22;
constexpr int kOtherCircumstancesGap = 6;

// Keeps left and right and sets the height, one pixel below the middle: a height of 40 with an 18
// pixel editor moves the top down by 12. In a cell lower than the editor the offset can turn
// negative, so the editor overhangs.
Rect Centred(const Rect& r, int height) {
    Rect out = r;
    out.top += (r.Height() - height) / 2 + 1;
    out.bottom = out.top + height;
    return out;
}

} // namespace

EditorKind EditorForKind(int kind) {
    switch (kind) {
    case CObjLayerCellItem::kLineText:
        return EditorKind::OneLine;
    case CObjLayerCellItem::kMultiLineText:
    case CObjLayerCellItem::kAttachmentList:
        return EditorKind::MultiLine;
    case CObjLayerCellItem::kChoice:
        return EditorKind::Choice;
    default:
        return EditorKind::None;
    }
}

Rect EditorRectFor(const CObjLayerCellItem& cell) {
    Rect r = Shrunk(cell.m_rect, 3, 3, 2, 2);
    switch (cell.m_kind) {
    case CObjLayerCellItem::kLineText:
        return Centred(r, kOneLineHeight);
    case CObjLayerCellItem::kChoice:
        return Centred(r, kChoiceHeight);
    case CObjLayerCellItem::kMultiLineText:
        // The size test guards the access to the second band; with fewer bands this branch is
        // skipped.
        if (cell.m_id == CObjLayerCellItem::kOtherCircumstancesId && cell.m_bands.size() >= 2) {
            r.top = cell.m_bands[0].bottom + kOtherCircumstancesGap;
            r.bottom = cell.m_bands[1].top;
        } else if (cell.m_id == CObjLayerCellItem::kOpinionCellId1 || cell.m_id == CObjLayerCellItem::kOpinionCellId2) {
            // Multiplying before dividing keeps the fraction from truncating to zero: a height of
            // 101 gives 60.
            r.bottom = r.top + r.Height() * 3 / 5;
        }
        return r;
    case CObjLayerCellItem::kAttachmentList: {
        const int rows = static_cast<int>(cell.m_attachments.size());
        // Even an empty list keeps two file rows free, as many as a list of two.
        r.bottom -=
            rows <= 1 ? 2 * CObjLayerCellItem::kAttachmentRowHeight : rows * CObjLayerCellItem::kAttachmentRowHeight;
        return r;
    }
    default:
        return r;
    }
}

bool AcceptsNavigationKey(const CObjLayerCellItem* cell, bool editable, int request, bool shift) {
    if (cell == nullptr) {
        return false;
    }
    if (!editable || shift) {
        return true;
    }
    if (request == ItemView::kMoveUp || request == ItemView::kMoveDownSameColumn) {
        return cell->m_kind != CObjLayerCellItem::kChoice;
    }
    if (request == kMoveNext) {
        return cell->m_kind != CObjLayerCellItem::kMultiLineText && cell->m_kind != CObjLayerCellItem::kAttachmentList;
    }
    return true;
}

} // namespace forms
