#pragma once

#include <cstddef>

// The fewest bytes a record can take in the form document (all texts empty, no gated field). A count
// read from a document is refused when that many records could not fit in the bytes that remain.
namespace forms {

// text format, text, font, pen on, pen, brush on, brush, rectangle, text colour, id
inline constexpr std::size_t kMinBaseRecord = 4 + 1 + 60 + 4 + 16 + 4 + 12 + 16 + 4 + 1;
// base, child count, cell count, width count, height count, fixed height, weight, rows, columns
inline constexpr std::size_t kMinLayerRecord = kMinBaseRecord + 8 * 4;
// row, column, spans, kind, group, has photo, choice count, base
inline constexpr std::size_t kMinCellRecord = 5 * 4 + 1 + 4 + 2 + kMinBaseRecord;
// base, margins, root layer
inline constexpr std::size_t kMinPageRecord = kMinBaseRecord + 16 + kMinLayerRecord;
// base and four doubles
inline constexpr std::size_t kMinTitleRecord = kMinBaseRecord + 32;

} // namespace forms
