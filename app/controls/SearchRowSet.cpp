/*
 * Holds the rows of a search list in memory and decides which of them a typed text shows.
 * ParseColumns and SetColumns supply the columns, AddRow stores a row's texts together with the
 * initials computed from them, Filter runs Matches over the rows, and MarkedCell wraps the found
 * part in red font tags. The columns must be set before filtering, since Matches searches only the
 * columns it knows. Texts and initials are parallel tables that grow and empty together.
 */
#include "app/controls/SearchRowSet.h"

#include "common/text/CFuncString.h"
#include "common/text/CWideString.h"

namespace {

// Cell and Initials return references, so the empty answer needs an object that outlives the call.
const std::string kEmpty;
constexpr std::string_view kMarkOpen = "<font color='red'>";
constexpr std::string_view kMarkClose = "</font>";

bool IsShowAll(std::string_view filter) {
    return filter.empty() || filter == "*";
}

// Goes on behind the replaced part, so the inserted text is not searched again. The part must not
// be empty: an empty one would match at the same place for ever.
std::string ReplaceAll(const std::string& text, const std::string& part, const std::string& with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + part.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

} // namespace

std::vector<SearchColumn> SearchRowSet::ParseColumns(std::string_view layout) {
    std::vector<SearchColumn> columns;
    if (layout.empty()) {
        columns.push_back({"", 100, 0});
        return columns;
    }
    std::vector<std::string> entries;
    CFuncString::SplitString(layout, ';', entries);
    for (const std::string& entry : entries) {
        std::vector<std::string> pieces;
        CFuncString::SplitString(entry, ',', pieces);
        SearchColumn column;
        column.caption = pieces.empty() ? std::string() : pieces[0];
        column.width = pieces.size() > 1 ? CFuncString::StringToInt(pieces[1]) : 0;
        column.align = pieces.size() > 2 ? CFuncString::StringToInt(pieces[2]) : 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<int> SearchRowSet::ColumnEdges() const {
    std::vector<int> edges;
    int sum = 0;
    for (const SearchColumn& column : m_columns) {
        sum += column.width;
        edges.push_back(sum);
    }
    if (edges.empty()) {
        edges.push_back(100);
    }
    return edges;
}

void SearchRowSet::ClearRows() {
    m_values.clear();
    m_initials.clear();
}

void SearchRowSet::AddRow(std::vector<std::string> cells) {
    std::vector<std::string> initials;
    initials.reserve(cells.size());
    for (const std::string& cell : cells) {
        initials.push_back(CFuncString::GetPinyinInitials(cell));
    }
    m_values.push_back(std::move(cells));
    m_initials.push_back(std::move(initials));
}

const std::string& SearchRowSet::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= CellCount(row)) {
        return kEmpty;
    }
    return m_values[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

const std::string& SearchRowSet::Initials(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= CellCount(row)) {
        return kEmpty;
    }
    return m_initials[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

int SearchRowSet::CellCount(int row) const {
    return row >= 0 && row < RowCount() ? static_cast<int>(m_values[static_cast<std::size_t>(row)].size()) : 0;
}

bool SearchRowSet::Matches(int row, std::string_view filter) const {
    // A row index out of range counts 0 cells, so it ends here before the tables are indexed.
    const int cells = CellCount(row);
    if (cells == 0) {
        return false;
    }
    if (IsShowAll(filter)) {
        return true;
    }
    const auto& values = m_values[static_cast<std::size_t>(row)];
    const auto& initials = m_initials[static_cast<std::size_t>(row)];
    // Cells beyond the last column are not searched, nor are columns the row has no cell for.
    const std::size_t searched = std::min(m_columns.size(), values.size());
    for (std::size_t c = 0; c < searched; ++c) {
        if (m_columns[c].width <= 0) {
            continue;
        }
        if (values[c].find(filter) != std::string::npos || initials[c].find(filter) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void SearchRowSet::Filter(std::string_view filter, std::vector<int>& visible) const {
    visible.clear();
    for (int row = 0; row < RowCount(); ++row) {
        if (Matches(row, filter)) {
            visible.push_back(row);
        }
    }
}

// The filter "*" has no special meaning here: it makes rows show in Matches, but marks something
// only where a star is found.
std::string SearchRowSet::MarkedCell(int row, int column, std::string_view filter) const {
    if (filter.empty()) {
        return {};
    }
    const std::string& text = Cell(row, column);
    const std::string& initials = Initials(row, column);
    std::string part;
    // With initials ZS for 张三, the filter S is found at 1 and has length 1, so the second
    // character is marked.
    if (const std::size_t at = initials.find(filter); at != std::string::npos) {
        // Initials hold one letter per character, so the match's position counts characters of the text.
        const int length = CWideString::FromUtf8(filter).GetLength();
        part = CFuncString::MidByChars(text, static_cast<int>(at), length);
    } else if (text.find(filter) != std::string::npos) {
        part = std::string(filter);
    }
    // Also keeps an empty part away from ReplaceAll, which would not come to an end with it.
    if (part.empty()) {
        return {};
    }
    // Marks all occurrences of the part in the text, not just the one the match pointed at.
    return ReplaceAll(text, part, std::string(kMarkOpen) + part + std::string(kMarkClose));
}
