#include "platform/office/CopiedCells.h"

namespace office {
namespace {

bool EndsCell(const std::string& text, std::size_t i) {
    return i == text.size() || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
}

// The cell that opens with a quote at the position: its text and the position after the closing quote;
// false when the quote closes no cell there (no closing quote, or more text after it before the cell ends).
bool QuotedCell(const std::string& text, std::size_t open, std::string& cell, std::size_t& after) {
    std::string value;
    for (std::size_t j = open + 1; j < text.size(); ++j) {
        if (text[j] != '"') {
            value += text[j];
        } else if (j + 1 < text.size() && text[j + 1] == '"') {
            value += '"';
            ++j;
        } else {
            if (!EndsCell(text, j + 1)) {
                return false;
            }
            cell = std::move(value);
            after = j + 1;
            return true;
        }
    }
    return false;
}

} // namespace

Rows ParseCopiedCells(const std::string& text) {
    Rows rows;
    Row row;
    std::string cell;
    bool cellStarted = false; // the current cell has begun: a character, or a separator before it
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (!cellStarted && cell.empty() && ch == '"') {
            std::size_t after = 0;
            if (QuotedCell(text, i, cell, after)) {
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

} // namespace office
