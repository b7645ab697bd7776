#pragma once

#include <string>
#include <string_view>
#include <vector>

// One column of a search box's list: its caption, its width in percent of the list width (0 hides the
// column and keeps it out of the search) and its alignment (0 left, 1 centred, 2 right).
struct SearchColumn {
    std::string caption;
    int width = 0;
    int align = 0;
};

// The rows a search box read from its statement, with the pinyin initials of every cell, and the rule
// that decides which rows a typed text shows and which part of a cell it marks.
class SearchRowSet {
public:
    // Splits a column layout "caption,width,align;caption,width,align": a missing alignment is 0
    // and an empty layout gives one column with an empty caption and the whole width.
    static std::vector<SearchColumn> ParseColumns(std::string_view layout);

    void SetColumns(std::vector<SearchColumn> columns) { m_columns = std::move(columns); }
    const std::vector<SearchColumn>& Columns() const { return m_columns; }
    // Running sums of the column widths (20 and 80 give 20 and 100); 100 alone without columns.
    std::vector<int> ColumnEdges() const;

    void ClearRows();
    // Keeps the row's cell texts and works out their initials.
    void AddRow(std::vector<std::string> cells);
    int RowCount() const { return static_cast<int>(m_values.size()); }
    bool IsEmpty() const { return m_values.empty(); }
    // The cell's text, or the empty text outside the row.
    const std::string& Cell(int row, int column) const;
    const std::string& Initials(int row, int column) const;
    int CellCount(int row) const;

    // A row shows for "*" and for the empty text, or when the text is part of the text or of the initials
    // of one of its cells in a column of some width. Case counts. Rows without cells never show.
    bool Matches(int row, std::string_view filter) const;
    // The rows that show, in the order they were read.
    void Filter(std::string_view filter, std::vector<int>& visible) const;
    // The cell's text with the part the filter found marked red for the tagged-text drawing: the
    // characters under the match in the initials, else the match in the text itself. Empty when the
    // filter finds nothing to mark.
    std::string MarkedCell(int row, int column, std::string_view filter) const;

private:
    std::vector<SearchColumn> m_columns;
    std::vector<std::vector<std::string>> m_values;
    std::vector<std::vector<std::string>> m_initials;
};
