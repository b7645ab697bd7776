/*
 * Holds a tree of form layers and carries out reading, writing, editing, layout, clicks and
 * keyboard moves over it. A stack layer divides its rectangle among child layers, while a leaf
 * places cells on m_grid; most operations recurse through the children and then treat the layer's
 * own cells. m_rows, m_columns and the size lists are the stored truth, and m_grid is derived from
 * them, so a change to them needs a Build and then a Layout before cell rectangles are right.
 * Layers own their children and cells, and the pointers handed out are only borrowed.
 */
#include "forms/model/CObjLayer.h"

#include "forms/io/FormArchive.h"
#include "forms/hooks/FormServices.h"
#include "forms/util/MessageTitle.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/RecordSizes.h"
#include "common/text/CFuncString.h"
#include "forms/util/Numbers.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

namespace forms {

namespace {

// Removes one occurrence of the column from the skip list; false when it is not there.
bool TakeSkip(std::vector<std::int32_t>& skip, std::int32_t column) {
    // Taking one entry per call uses the list up as the row commands walk the columns.
    auto it = std::find(skip.begin(), skip.end(), column);
    if (it == skip.end()) {
        return false;
    }
    skip.erase(it);
    return true;
}

void AddColumns(std::vector<std::int32_t>& skip, std::int32_t from, std::int32_t to) {
    // Adds nothing when from is past to: a cell one column wide at column 4 passes 5 to 4.
    for (std::int32_t j = from; j <= to; ++j) {
        skip.push_back(j);
    }
}

} // namespace

CObjLayer::CObjLayer(CObjLayer* parent) : m_parent(parent) {}

CObjLayer::CObjLayer(ForReading tag, CObjLayer* parent) : CObjBase(tag), m_parent(parent) {}

CObjLayer::~CObjLayer() = default;

std::string CObjLayer::GetClassName() const {
    return "CObjLayer";
}

// --- record ---

void CObjLayer::Serialize(FormArchive& ar) {
    SerializeBase(ar);
    if (ar.IsStoring()) {
        WriteLayer(ar);
    } else {
        ReadLayer(ar);
    }
}

// The order here is the file format and must match ReadLayer: children, cells, widths, heights,
// then the single numbers. Each list is preceded by its count.
void CObjLayer::WriteLayer(FormArchive& ar) {
    ar.WriteInt32(static_cast<std::int32_t>(m_childLayers.size()));
    for (auto& child : m_childLayers) {
        child->Serialize(ar);
    }
    // Must run before the cells are written, so that the record carries the new shares. Saving
    // therefore changes the texts of this layer's cells in memory as well.
    if (m_id == kEvaluationLayerId) {
        ComputeEvaluationPercentages();
    }
    ar.WriteInt32(static_cast<std::int32_t>(m_cells.size()));
    for (auto& cell : m_cells) {
        cell->Serialize(ar);
    }
    ar.WriteInt32(static_cast<std::int32_t>(m_columnWidths.size()));
    for (auto width : m_columnWidths) {
        ar.WriteUInt32(width);
    }
    ar.WriteInt32(static_cast<std::int32_t>(m_rowHeights.size()));
    for (auto height : m_rowHeights) {
        ar.WriteUInt32(height);
    }
    ar.WriteInt32(m_fixedHeight);
    ar.WriteInt32(m_weight);
    ar.WriteInt32(m_rows);
    ar.WriteInt32(m_columns);
    ar.WriteInt32(m_edgeFlag);
}

void CObjLayer::ReadLayer(FormArchive& ar) {
    std::int32_t childCount = ar.ReadInt32();
    // The count is checked before the nesting level is entered, so a refused count needs no
    // LeaveNested.
    if (!ar.CheckCount(childCount, kMinLayerRecord, "子图层") || !ar.EnterNested()) {
        return;
    }
    for (std::int32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<CObjLayer>(ForReading(), this);
        child->Serialize(ar);
        // Leaves the loop instead of returning, so that the LeaveNested below still balances
        // EnterNested. The child that failed is dropped.
        if (ar.Failed()) {
            break;
        }
        m_childLayers.push_back(std::move(child));
    }
    ar.LeaveNested();

    std::int32_t cellCount = ar.ReadInt32();
    if (!ar.CheckCount(cellCount, kMinCellRecord, "单元格")) {
        return;
    }
    for (std::int32_t i = 0; i < cellCount; ++i) {
        auto cell = std::make_unique<CObjLayerCellItem>(ForReading());
        cell->Serialize(ar);
        if (ar.Failed()) {
            return;
        }
        // A cell made for reading gets no parent from its constructor, so it is linked here, once
        // its record has been read.
        cell->m_parent = this;
        m_cells.push_back(std::move(cell));
    }

    // Widths come first, then heights, as WriteLayer puts them. Each entry takes 4 bytes, and the
    // count is checked before the list is resized to it.
    for (auto* list : {&m_columnWidths, &m_rowHeights}) {
        std::int32_t count = ar.ReadInt32();
        if (!ar.CheckCount(count, 4, "行高或列宽")) {
            return;
        }
        list->resize(static_cast<std::size_t>(count));
        for (auto& value : *list) {
            value = ar.ReadUInt32();
        }
    }
    m_fixedHeight = ar.ReadInt32();
    m_weight = ar.ReadInt32();
    m_rows = ar.ReadInt32();
    m_columns = ar.ReadInt32();
    if (ar.Failed()) {
        return;
    }
    // The product is made in 64 bits: 70000 rows by 70000 columns is 4.9 billion, which 32 bits
    // cannot hold. Negative counts are refused first, since two of them would give a positive
    // product.
    if (m_rows < 0 || m_columns < 0 || std::int64_t{m_rows} * m_columns > kMaxGridPositions) {
        ar.Fail("图层的行列数无效");
        return;
    }
    // Only a layer with cells is charged for its positions, since only such a layer has its grid
    // built here.
    if (!m_cells.empty() && !ar.SpendGridPositions(std::int64_t{m_rows} * m_columns)) {
        return;
    }
    if (!m_cells.empty()) {
        m_grid.Build(m_rows, m_columns, m_columnWidths, m_rowHeights);
    }
    // A document without the flag leaves m_edgeFlag at the value the new layer started with.
    if (ar.Stamp() > kStampEdgeFlag) {
        m_edgeFlag = ar.ReadInt32();
    }
    // Comes last because the view receives the layer itself, which must be complete by then.
    if (!ar.Failed() && m_id == kPostsHeldLayerId) {
        HandPostsHeldLayerToView(ar.Services());
    }
}

// The shares of the democratic evaluation: each count of row 3 (columns 4 to 8) as a percentage of their
// sum, written into row 4. With no votes at all there is nothing to share and the row stays as it is.
void CObjLayer::ComputeEvaluationPercentages() {
    constexpr std::int32_t kFirstColumn = 4;
    constexpr std::int32_t kLastColumn = 8;
    std::int64_t sum = 0;
    // First pass: add up the counts, leaving out missing cells and empty texts. The second pass
    // can divide only once the whole sum is known.
    for (std::int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
        auto* counts = CellAt(3, column);
        if (counts && !counts->m_text.empty()) {
            sum += CFuncString::StringToInt(counts->m_text);
        }
    }
    if (sum == 0) {
        return;
    }
    for (std::int32_t column = kFirstColumn; column <= kLastColumn; ++column) {
        auto* counts = CellAt(3, column);
        auto* share = CellAt(4, column);
        if (counts && share && !counts->m_text.empty()) {
            // With counts 3, 5 and 2 the sum is 10, and the first share is 3 * 100 / 10 = 30. A
            // column with an empty count keeps the text it has in row 4.
            double percent = CFuncString::StringToDouble(counts->m_text) * 100 / static_cast<double>(sum);
            share->m_text = CFuncString::DoubleToString(percent, 1) + "%";
        }
    }
}

// While the source is being read, the layer is registered under its id; otherwise a value is
// applied, but only when there is a source record to take it from.
void CObjLayer::HandPostsHeldLayerToView(const FormServices& services) {
    auto& session = services.Session();
    auto& view = services.View();
    if (session.IsSourceReading()) {
        view.AddIdValue(this, m_id);
    } else if (!session.SourceRecordId().empty()) {
        view.ApplyCellValue(this, m_id);
    }
}

// --- building ---

CObjLayer* CObjLayer::AddChildLayer(std::int32_t weight) {
    auto child = std::make_unique<CObjLayer>(this);
    child->m_weight = weight;
    m_childLayers.push_back(std::move(child));
    return m_childLayers.back().get();
}

// The counterpart of AddChildLayer for a child with a set height, which Layout uses as long as the
// child's weight is not above 0.
CObjLayer* CObjLayer::AddChildLayerEx(std::int32_t height) {
    auto child = std::make_unique<CObjLayer>(this);
    child->m_fixedHeight = height;
    m_childLayers.push_back(std::move(child));
    return m_childLayers.back().get();
}

// The lists are appended to the layer's own, while m_grid takes just those given, so the two agree
// only when the layer's lists were empty before the call.
void CObjLayer::SetGrid(std::int32_t rows, std::int32_t columns, const std::vector<std::uint32_t>& widths,
                        const std::vector<std::uint32_t>& heights) {
    m_grid.Build(rows, columns, widths, heights);
    m_rows = rows;
    m_columns = columns;
    m_columnWidths.insert(m_columnWidths.end(), widths.begin(), widths.end());
    m_rowHeights.insert(m_rowHeights.end(), heights.begin(), heights.end());
}

CObjLayerCellItem* CObjLayer::AddCell(std::int32_t row, std::int32_t column, const std::string& text, std::int32_t kind,
                                      std::int32_t rowSpan, std::int32_t columnSpan, const std::string& id,
                                      std::uint32_t textFormat) {
    // Claiming the positions comes first: when one is taken or outside the grid, the user is told
    // and the layer is unchanged. The caller must expect null.
    if (!m_grid.Occupy(row, column, rowSpan, columnSpan)) {
        ui::MessageBox("单元格已经存在！", kMessageTitle, ui::MB_OK);
        return nullptr;
    }
    auto cell = std::make_unique<CObjLayerCellItem>(this);
    cell->m_row = row;
    cell->m_column = column;
    cell->m_rowSpan = rowSpan;
    cell->m_columnSpan = columnSpan;
    cell->m_text = text;
    cell->m_kind = kind;
    if (kind == CObjLayerCellItem::kAttachmentList || kind == CObjLayerCellItem::kSingleFile) {
        // The header must be in place before any file, because row 0 of an attachment list is the
        // header.
        cell->m_attachments.push_back(AttachmentRow::Header());
    }
    // Without a given id the cell keeps the one it was constructed with.
    if (!id.empty()) {
        cell->m_id = id;
    }
    bool flowing = kind == CObjLayerCellItem::kMultiLineText || kind == CObjLayerCellItem::kAttachmentList;
    // For multi-line texts and attachment lists the caller's textFormat is ignored.
    cell->m_textFormat = flowing ? 0 : textFormat;
    m_cells.push_back(std::move(cell));
    return m_cells.back().get();
}

// Matches only a cell's top left position: a cell that starts at column 2 and spans two columns is
// not found at column 3.
CObjLayerCellItem* CObjLayer::CellAt(std::int32_t row, std::int32_t column) const {
    for (const auto& cell : m_cells) {
        if (cell->m_row == row && cell->m_column == column) {
            return cell.get();
        }
    }
    return nullptr;
}

// A column without its own width (no widths, or fewer than the columns) has an equal share.
std::uint32_t CObjLayer::ColumnWidth(std::int32_t column) const {
    if (column >= 1 && static_cast<std::size_t>(column) <= m_columnWidths.size()) {
        return m_columnWidths[static_cast<std::size_t>(column - 1)];
    }
    // Whole-number division: three columns get 33 each, which adds up to 99.
    return m_columns > 0 ? static_cast<std::uint32_t>(100 / m_columns) : 0;
}

// --- row commands ---

void CObjLayer::GrowForNewRow() {
    ++m_rows;
    if (m_weight > 0) {
        ++m_weight;
    } else if (!m_rowHeights.empty()) {
        std::uint32_t height = m_rowHeights.back();
        m_rowHeights.push_back(height);
        m_fixedHeight += static_cast<std::int32_t>(height);
    }
}

// A root layer has no parent to lay out, so it lays out itself.
void CObjLayer::RebuildAndLayOut(const FormServices& services) {
    // Build drops the pixel lines, so a Layout has to follow. It starts at the parent because a
    // changed weight or height also moves the sibling layers.
    m_grid.Build(m_rows, m_columns, m_columnWidths, m_rowHeights);
    if (m_parent) {
        m_parent->Layout(services);
    } else {
        Layout(services);
    }
}

void CObjLayer::AddRowBelow(const FormServices& services, CObjLayerCellItem* cell) {
    if (!cell || !ContainsCell(cell) || IsStack()) {
        return;
    }
    // Kept by value, as the loop below changes the row numbers of cells.
    const std::int32_t r = cell->m_row;
    GrowForNewRow();
    std::vector<std::int32_t> skip;
    // Makes room below row r and notes the columns that need no copy. With r = 3, a cell over rows
    // 2 to 3 grows to 2 to 4, one over rows 3 to 4 grows to 3 to 5, and one at row 4 moves to 5.
    // Cells ending above r stay.
    for (auto& c : m_cells) {
        std::int32_t last = c->LastRow();
        if (last == r) {
            if (c->m_rowSpan == 1) {
                // The first column is left out of the skip list, so that the cell is cloned once
                // from there; its other columns are passed over.
                AddColumns(skip, c->m_column + 1, c->LastColumn());
            } else {
                AddColumns(skip, c->m_column, c->LastColumn());
                ++c->m_rowSpan;
            }
        } else if (last > r) {
            if (c->m_rowSpan == 1 || c->m_row > r) {
                ++c->m_row;
            } else {
                AddColumns(skip, c->m_column, c->LastColumn());
                ++c->m_rowSpan;
            }
        }
    }
    std::vector<std::unique_ptr<CObjLayerCellItem>> copies;
    for (std::int32_t j = 1; j <= m_columns; ++j) {
        if (TakeSkip(skip, j)) {
            continue;
        }
        // Row r itself has not moved, so its cells are still found there. The row number of the
        // copy is left to CloneForNextRow.
        if (auto* source = CellAt(r, j)) {
            copies.push_back(source->CloneForNextRow());
        }
    }
    for (auto& copy : copies) {
        m_cells.push_back(std::move(copy));
    }
    RebuildAndLayOut(services);
}

void CObjLayer::InsertRowAbove(const FormServices& services, CObjLayerCellItem* cell) {
    // A cell that spans several rows is refused as the place to insert.
    if (!cell || !ContainsCell(cell) || IsStack() || cell->m_rowSpan > 1) {
        return;
    }
    const std::int32_t r = cell->m_row;
    GrowForNewRow();
    std::vector<std::int32_t> skip;
    // Makes room at row r. With r = 3, a one-row cell at row 3 moves to 4 and will be cloned. A
    // cell over rows 2 to 3 grows to 2 to 4, and one starting at row 3 over several rows keeps its
    // start and grows too; both cover the new row, so their columns are skipped.
    for (auto& c : m_cells) {
        if (c->LastRow() < r) {
            continue;
        }
        if (c->m_rowSpan == 1) {
            if (c->m_row == r) {
                AddColumns(skip, c->m_column + 1, c->LastColumn());
            }
            ++c->m_row;
        } else if (c->m_row <= r) {
            AddColumns(skip, c->m_column, c->LastColumn());
            ++c->m_rowSpan;
        } else {
            ++c->m_row;
        }
    }
    std::vector<std::unique_ptr<CObjLayerCellItem>> copies;
    for (std::int32_t j = 1; j <= m_columns; ++j) {
        if (TakeSkip(skip, j)) {
            continue;
        }
        // The old row r now stands at r + 1, so the sources are looked up there, and each copy is
        // then placed at r.
        if (auto* source = CellAt(r + 1, j)) {
            auto copy = source->CloneForNextRow();
            copy->m_row = r;
            copies.push_back(std::move(copy));
        }
    }
    for (auto& copy : copies) {
        m_cells.push_back(std::move(copy));
    }
    RebuildAndLayOut(services);
}

void CObjLayer::DeleteRow(const FormServices& services, CObjLayerCellItem* cell) {
    // The last remaining row cannot be deleted, nor can a row be chosen through a cell that spans
    // several.
    if (!cell || !ContainsCell(cell) || IsStack() || m_rows <= 1 || cell->m_rowSpan > 1) {
        return;
    }
    // The row must be read now: the loop below destroys the cell, and a caller must not use its
    // pointer after this call either.
    const std::int32_t r = cell->m_row;
    // The view moves its current cell while the cells of the row still exist and the rows still
    // have their old numbers.
    services.View().MoveCurrentCellUp();
    --m_rows;
    if (m_weight > 0) {
        --m_weight;
    } else if (!m_rowHeights.empty()) {
        m_fixedHeight -= static_cast<std::int32_t>(m_rowHeights.back());
        m_rowHeights.pop_back();
    }
    // Closes the gap left by row r. With r = 3, one-row cells at row 3 are removed, a cell at row
    // 4 moves to 3, and one over rows 2 to 4 shrinks to 2 to 3. The iterator advances only when
    // nothing was erased, since erase already returns the next cell.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        auto& c = *it;
        if (c->LastRow() >= r) {
            if (c->m_rowSpan == 1) {
                if (c->m_row == r) {
                    // Released before erase, which destroys the cell.
                    c->ReleaseResources();
                    it = m_cells.erase(it);
                    continue;
                }
                --c->m_row;
            } else if (c->m_row > r) {
                --c->m_row;
            } else {
                --c->m_rowSpan;
            }
        }
        ++it;
    }
    RebuildAndLayOut(services);
}

// --- layout ---

void CObjLayer::Layout(const FormServices& services) {
    if (IsStack()) {
        // Fixed heights are taken off first, and the rest is divided by weight. With a height of
        // 400, one child fixed at 100 and weights 1 and 2, a unit is 100 and the weighted children
        // get 100 and 200. Without weights the unit is 0, which avoids a division by zero.
        std::int64_t weights = 0;
        std::int64_t fixed = 0;
        for (const auto& child : m_childLayers) {
            weights += child->m_weight;
            fixed += child->m_fixedHeight;
        }
        double unit = weights > 0 ? static_cast<double>(m_rect.Height() - fixed) / static_cast<double>(weights) : 0;
        std::int32_t top = m_rect.top;
        for (std::size_t i = 0; i < m_childLayers.size(); ++i) {
            auto& child = *m_childLayers[i];
            std::int32_t height = child.m_weight > 0 ? RoundHalfUp(child.m_weight * unit) : child.m_fixedHeight;
            bool last = i + 1 == m_childLayers.size();
            // The last child ends at the bottom of the layer whatever its own height, so it takes
            // up the rounding differences and any space left over.
            std::int32_t bottom = last ? m_rect.bottom : TruncToInt(static_cast<double>(top) + height);
            child.m_rect = {m_rect.left, top, m_rect.right, bottom};
            top = bottom;
            // The child divides its own m_rect, so that must be set before this call.
            child.Layout(services);
        }
    } else {
        m_grid.ComputeLines(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    }
    // Cells come after ComputeLines, because CellRect has nothing to give until the lines exist.
    for (auto& cell : m_cells) {
        cell->Layout(services);
    }
}

// --- search, refresh, release, copy ---

void CObjLayer::Refresh(const FormServices& services) {
    for (auto& child : m_childLayers) {
        child->Refresh(services);
    }
    for (auto& cell : m_cells) {
        cell->Refresh(services);
    }
}

// Searches depth first, children before own cells, and returns the first match. The layer's own
// m_id is not compared.
CObjBase* CObjLayer::FindById(std::string_view id) {
    for (auto& child : m_childLayers) {
        if (auto* found = child->FindById(id)) {
            return found;
        }
    }
    for (auto& cell : m_cells) {
        if (auto* found = cell->FindById(id)) {
            return found;
        }
    }
    return nullptr;
}

// The visitor must not add or remove cells or layers, as that would invalidate the loops running
// here.
void CObjLayer::ForEachCell(const std::function<void(CObjLayerCellItem&)>& visit) {
    for (auto& child : m_childLayers) {
        child->ForEachCell(visit);
    }
    for (auto& cell : m_cells) {
        visit(*cell);
    }
}

bool CObjLayer::ContainsCell(const CObjLayerCellItem* cell) const {
    if (IsStack()) {
        return std::any_of(m_childLayers.begin(), m_childLayers.end(),
                           [cell](const auto& child) { return child->ContainsCell(cell); });
    }
    // Compares addresses without reading through the pointer, so null simply gives false. The row
    // commands use this as their check that the cell is one of the layer's own.
    return std::any_of(m_cells.begin(), m_cells.end(), [cell](const auto& own) { return own.get() == cell; });
}

void CObjLayer::ReleaseResources() {
    for (auto& child : m_childLayers) {
        // Each child lets go of its resources before clear destroys it; the cells below follow the
        // same order. The row and column counts and the size lists remain.
        child->ReleaseResources();
    }
    m_childLayers.clear();
    for (auto& cell : m_cells) {
        cell->ReleaseResources();
    }
    m_cells.clear();
    m_grid.FreeOccupancy();
}

// Refuses without asking, where the base class would put the question to the user.
bool CObjLayer::ConfirmDelete() {
    return false;
}

void CObjLayer::CopyTo(CObjBase& target) const {
    CObjBase::CopyTo(target);
    // A target that is not a layer gets the base fields only.
    auto* layer = dynamic_cast<CObjLayer*>(&target);
    if (!layer) {
        return;
    }
    for (const auto& child : m_childLayers) {
        auto copy = std::make_unique<CObjLayer>(layer);
        child->CopyTo(*copy);
        // Copies are appended, so the target should start without children or cells. Each copy has
        // the target as its parent, not the source layer.
        layer->m_childLayers.push_back(std::move(copy));
    }
    for (const auto& cell : m_cells) {
        auto copy = std::make_unique<CObjLayerCellItem>(layer);
        cell->CopyTo(*copy);
        layer->m_cells.push_back(std::move(copy));
    }
    layer->m_columnWidths = m_columnWidths;
    layer->m_rowHeights = m_rowHeights;
    layer->m_fixedHeight = m_fixedHeight;
    layer->m_weight = m_weight;
    layer->m_rows = m_rows;
    layer->m_columns = m_columns;
    layer->m_edgeFlag = m_edgeFlag;
    // The grid is rebuilt from the copied fields, not copied. Its lines are still missing, so the
    // target needs a Layout before its cells have rectangles.
    if (!layer->m_cells.empty()) {
        layer->m_grid.Build(layer->m_rows, layer->m_columns, layer->m_columnWidths, layer->m_rowHeights);
    }
}

// --- clicks ---

CObjBase* CObjLayer::HitTest(const FormServices& services, unsigned flags, int x, int y) {
    int mode = services.View().ClickMode();
    // Exactly one of the two flags is set past the check below, so comparing IsInput with inputs
    // selects input cells in the edit and cell modes and captions in the label mode.
    bool inputs = mode == ItemView::kClickEdit || mode == ItemView::kClickCells;
    bool captions = mode == ItemView::kClickLabels;
    if (!inputs && !captions) {
        return nullptr;
    }
    for (auto& cell : m_cells) {
        if (cell->IsInput() == inputs) {
            if (auto* hit = cell->HitTest(services, flags, x, y)) {
                return hit;
            }
        }
    }
    for (auto& child : m_childLayers) {
        if (auto* hit = child->HitTest(services, flags, x, y)) {
            return hit;
        }
    }
    return nullptr;
}

// --- navigation ---

CObjLayerCellItem* CObjLayer::NextCellAfter(int request, CObjLayerCellItem* cell) {
    // A leaf returns null both when the cell is not its own and when the move leaves it; the
    // enclosing stack tells the two apart with ContainsCell.
    if (!IsStack()) {
        return ContainsCell(cell) ? NextInLeaf(cell, request) : nullptr;
    }
    for (std::size_t i = 0; i < m_childLayers.size(); ++i) {
        auto& child = *m_childLayers[i];
        if (auto* next = child.NextCellAfter(request, cell)) {
            return next;
        }
        if (!child.ContainsCell(cell)) {
            continue;
        }
        // The move found no target inside this child, so it goes on to the neighbouring layer: up
        // to the last cell of the one before, down to the first cell of the one after. Left and
        // right moves end at the layer's edge.
        if (request == ItemView::kMoveUp) {
            return i > 0 ? m_childLayers[i - 1]->FindLastCell() : nullptr;
        }
        if (request == ItemView::kMoveDownSameColumn || request == ItemView::kMoveDownNextRow) {
            return i + 1 < m_childLayers.size() ? m_childLayers[i + 1]->FindFirstCell() : nullptr;
        }
        return nullptr;
    }
    return nullptr;
}

// Finds the closest row above or below that has an input cell, and in it the leftmost one. The
// given row is excluded: with inputs in rows 2 and 4, a search above row 5 gives row 4 and a
// search above row 4 gives row 2.
CObjLayerCellItem* CObjLayer::NearestInputRowCell(std::int32_t row, bool above) const {
    CObjLayerCellItem* best = nullptr;
    for (const auto& c : m_cells) {
        if (!c->IsInput() || (above ? c->m_row >= row : c->m_row <= row)) {
            continue;
        }
        if (!best) {
            best = c.get();
            continue;
        }
        bool nearer = above ? c->m_row > best->m_row : c->m_row < best->m_row;
        if (nearer || (c->m_row == best->m_row && c->m_column < best->m_column)) {
            best = c.get();
        }
    }
    return best;
}

CObjLayerCellItem* CObjLayer::NextInLeaf(CObjLayerCellItem* cell, int request) const {
    switch (request) {
    case ItemView::kMoveRight: {
        // Captions between input cells are stepped over; every step moves right, so this ends.
        for (auto* at = cell; at;) {
            // A span below 1 would make the next lookup stay in place or go back, so it ends the
            // walk.
            if (at->LastColumn() >= m_columns || at->m_columnSpan < 1) {
                return nullptr;
            }
            auto* next = CellAt(at->m_row, at->m_column + at->m_columnSpan);
            if (!next || next->IsInput()) {
                return next;
            }
            at = next;
        }
        return nullptr;
    }
    case ItemView::kMoveLeft: {
        for (auto* at = cell; at;) {
            if (at->m_column <= 1) {
                return nullptr;
            }
            CObjLayerCellItem* next = nullptr;
            // CellAt knows only first columns, so the left neighbour is found by its last one:
            // from column 4, a cell over columns 2 to 3 matches because it ends at 3.
            for (const auto& c : m_cells) {
                if (c->m_row == at->m_row && c->LastColumn() == at->m_column - 1 && c.get() != at) {
                    next = c.get();
                    break;
                }
            }
            // A neighbour that does not start further left would keep the walk from ending, so it
            // stops there and counts only if it is an input cell.
            if (!next || next->IsInput() || next->m_column >= at->m_column) {
                return next && next->IsInput() ? next : nullptr;
            }
            at = next;
        }
        return nullptr;
    }
    case ItemView::kMoveUp: {
        if (cell->m_row <= 1) {
            return nullptr;
        }
        auto* above = CellAt(cell->m_row - 1, cell->m_column);
        // The cell straight above is preferred. A caption there, or a merged cell starting in
        // another column, leads to the leftmost input cell of the nearest row above.
        return above && above->IsInput() ? above : NearestInputRowCell(cell->m_row, true);
    }
    case ItemView::kMoveDownSameColumn: {
        if (cell->m_row == m_rows) {
            return nullptr;
        }
        // The span is added to step past a merged cell: from row 2 with span 3 the cell below
        // starts at row 5.
        auto* below = CellAt(cell->m_row + cell->m_rowSpan, cell->m_column);
        return below && below->IsInput() ? below : NearestInputRowCell(cell->m_row, false);
    }
    case ItemView::kMoveDownNextRow:
        // Ignores the column: the move goes to the leftmost input cell of the next row that has
        // one. Null on the last row lets the enclosing stack go on to the next layer.
        return cell->m_row == m_rows ? nullptr : NearestInputRowCell(cell->m_row, false);
    default:
        return nullptr;
    }
}

// In a stack, children without input cells are passed over. In a leaf the topmost row wins, then
// the leftmost column, whatever the order in m_cells.
CObjLayerCellItem* CObjLayer::FindFirstCell() const {
    if (IsStack()) {
        for (const auto& child : m_childLayers) {
            if (auto* first = child->FindFirstCell()) {
                return first;
            }
        }
        return nullptr;
    }
    CObjLayerCellItem* best = nullptr;
    for (const auto& c : m_cells) {
        if (c->IsInput() &&
            (!best || c->m_row < best->m_row || (c->m_row == best->m_row && c->m_column < best->m_column))) {
            best = c.get();
        }
    }
    return best;
}

CObjLayerCellItem* CObjLayer::FindLastCell() const {
    if (IsStack()) {
        return m_childLayers.back()->FindLastCell();
    }
    CObjLayerCellItem* best = nullptr;
    for (const auto& c : m_cells) {
        // The lowest row wins, but within it the leftmost column, so moving up into this layer
        // lands at the start of its last input row. With inputs at columns 2 and 5 of that row,
        // column 2 is returned.
        if (c->IsInput() &&
            (!best || c->m_row > best->m_row || (c->m_row == best->m_row && c->m_column < best->m_column))) {
            best = c.get();
        }
    }
    return best;
}

} // namespace forms
