#include "platform/office/CopiedCells.h"

#include <algorithm>

namespace office {
namespace {

bool EndsCell(const std::string& text, std::size_t i) {
    return i == text.size() || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
}

// The cell that opens with a quote at the position: its text and the position after the closing quote;
// false when the quote opens no quoted cell there: no closing quote, more text after it before the cell
// ends, or nothing inside that a program would have quoted (a tab, a line break, a doubled quote), so
// that a typed "优秀" keeps its quotes.
bool QuotedCell(const std::string& text, std::size_t open, std::string& cell, std::size_t& after) {
    std::string value;
    bool needsQuotes = false;
    for (std::size_t j = open + 1; j < text.size(); ++j) {
        if (text[j] != '"') {
            needsQuotes = needsQuotes || text[j] == '\t' || text[j] == '\n' || text[j] == '\r';
            value += text[j];
        } else if (j + 1 < text.size() && text[j + 1] == '"') {
            value += '"';
            needsQuotes = true;
            ++j;
        } else {
            if (!EndsCell(text, j + 1) || !needsQuotes) {
                return false;
            }
            cell = std::move(value);
            after = j + 1;
            return true;
        }
    }
    return false;
}

// The rows of the text, its quoted cells read as such or every quote taken as a character; whether a quoted
// cell held a tab.
Rows ReadCells(const std::string& text, bool quoted, bool* quotedTab = nullptr) {
    Rows rows;
    Row row;
    std::string cell;
    bool cellStarted = false; // the current cell has begun: a character, or a separator before it
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (quoted && !cellStarted && cell.empty() && ch == '"') {
            std::size_t after = 0;
            if (QuotedCell(text, i, cell, after)) {
                if (quotedTab != nullptr && cell.find('\t') != std::string::npos) {
                    *quotedTab = true;
                }
                cellStarted = true;
                i = after;
                continue;
            }
        }
        if (ch == '\t') {
            row.push_back(std::move(cell));
            cell.clear();
            cellStarted = false;
            ++i;
            continue;
        }
        if (ch == '\r' || ch == '\n') {
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
            cellStarted = false;
            i += ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        cell += ch;
        cellStarted = true;
        ++i;
    }
    if (cellStarted || !row.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A copied block is a rectangle: every row of it has as many cells as the first.
bool AllAsWide(const Rows& rows) {
    return std::all_of(rows.begin(), rows.end(), [&rows](const Row& row) { return row.size() == rows[0].size(); });
}

} // namespace

Rows ParseCopiedCells(const std::string& text) {
    bool quotedTab = false;
    Rows rows = ReadCells(text, true, &quotedTab);
    // Some programs quote nothing: a cell that begins with a quote and a later one that ends with one
    // look like one quoted cell that holds the tabs and breaks between them. Read so, the block loses
    // its shape, or a cell holds a tab, which hardly any cell does; read with every quote as a character,
    // the block of several rows keeps its shape.
    if (!AllAsWide(rows) || quotedTab) {
        Rows plain = ReadCells(text, false);
        if (AllAsWide(plain) && (!AllAsWide(rows) || plain.size() > 1)) {
            return plain;
        }
    }
    return rows;
}

} // namespace office
