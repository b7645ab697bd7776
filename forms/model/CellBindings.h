#pragma once

#include <string_view>

// The person-bound cells: fixed cell ids that name AD01 columns of the owner person. A cell takes the
// person's value when a form is read, and the main volume writes it back when stored.
namespace forms {

struct CellBinding {
    std::string_view cellId;
    // The AD01 column the cell's text comes from; empty for the photo, which is only carried over.
    std::string_view loadColumn;
    // The AD01 column that storing writes the cell's text into; empty when it is never written back.
    std::string_view writeBackColumn;
};

// The cell bound to unit and post together: its text is DW + " " + ZW.
inline constexpr std::string_view kUnitAndPostCellId = "JBQK0000-0000-0000-0000-0000000DWJZW";

// The binding of the id (the first in table order), or null for an unbound cell.
const CellBinding* FindCellBinding(std::string_view cellId);

} // namespace forms
