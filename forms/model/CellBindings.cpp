/*
 * Looks up which person column fills a form cell and which one it is written back to, from a fixed
 * table searched by cell id.
 */
#include "forms/model/CellBindings.h"

#include <array>

namespace forms {

namespace {

// Name and combined unit and post are loaded but have no write-back column; the last entry has
// neither. The ids are matched exactly, so a changed character unbinds the cell.
constexpr std::array<CellBinding, 18> kBindings{{
    {"JBQK0000-0000-0000-0000-0000000000XM", "MC", ""},
    {"JBQK0000-0000-0000-0000-0000000000XB", "XB", "XB"},
    {"JBQK0000-0000-0000-0000-0000000000MZ", "MZ", "MZ"},
    {"JBQK0000-0000-0000-0000-0000000000JG", "JG", "JG"},
    {"JBQK0000-0000-0000-0000-00000000CSRQ", "CSRQ", "CSRQ"},
    {"JBQK0000-0000-0000-0000-0000000000XL", "XL", "XL"},
    {"JBQK0000-0000-0000-0000-00000000ZZMM", "ZZMM", "ZZMM"},
    {"JBQK0000-0000-0000-0000-000000CJGZSJ", "CJGZSJ", "CJGZSJ"},
    {"JBQK0000-0000-0000-0000-000000000SFZ", "SFZ", "SFZ"},
    {"JBQK0000-0000-0000-0000-0000000000ZZ", "ZZ", "ZZ"},
    {"JBQK0000-0000-0000-0000-00000000LXDH", "LXDH", "LXDH"},
    {"JBQK0000-0000-0000-0000-0000000000SJ", "SJ", "SJ"},
    {kUnitAndPostCellId, "DW ZW", ""},
    {"JBQK0000-0000-0000-0000-0000000D00DW", "DW", "DW"},
    {"JBQK0000-0000-0000-0000-0000000D00ZW", "ZW", "ZW"},
    {"JBQK0000-0000-0000-0000-0000000D00ZJ", "ZJ", "ZJ"},
    {"JBQK0000-0000-0000-0000-0000000RXZSJ", "ZWRQ", "ZWRQ"},
    {"JBQK0000-0000-0000-0000-00000000CSZP", "", ""},
}};

} // namespace

// The pointer leads into the constant table: it stays valid for the whole run and must not be
// freed.
const CellBinding* FindCellBinding(std::string_view cellId) {
    for (const auto& binding : kBindings) {
        if (binding.cellId == cellId) {
            return &binding;
        }
    }
    return nullptr;
}

} // namespace forms
