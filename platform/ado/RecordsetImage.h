#pragma once

#include "platform/ado/RowsImage.h"
#include "platform/ado/core/Backend.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The recordset image: the bytes that Recordset::Save writes and Recordset::Load reads, and that the
// data service sends as the answer to a query. Our own format, version 1; every number little-endian.
//
//   magic        8 bytes   "VELMRSET"
//   version      u16       1
//   flags        u16       0 (reserved)
//   columns      u32       count C, at most kMaxImageColumns
//   C columns:   name      u16 byte length + UTF-8 bytes (at most kMaxImageNameBytes)
//                type      u16 field data-type code
//                size      i32 defined size
//                nullable  u8  0 or 1
//   rows         u32       count R
//   R x C cells, row by row, each a tag byte and its value:
//                0 null
//                1 integer   i64
//                2 double    IEEE-754 binary64
//                3 date      i16 year, then u8 month, day, hour, minute, second
//                4 text      u32 byte length + UTF-8 bytes
//                5 bytes     u32 length + bytes
//   nothing may follow the last cell.
//
// A reader refuses an image that breaks any of these rules (wrong magic, a version it does not know,
// lengths beyond the bytes there are, an unknown tag, a date that does not exist, text that is not
// UTF-8, bytes left over) without reading past its end.
namespace ado::detail {

inline constexpr char kImageMagic[8] = {'V', 'E', 'L', 'M', 'R', 'S', 'E', 'T'};
inline constexpr std::uint16_t kImageVersion = 1;
inline constexpr std::uint32_t kMaxImageColumns = 4096;
inline constexpr std::uint16_t kMaxImageNameBytes = 1024;

// An image written row by row as the rows come: the row count goes in once they are all there.
class ImageWriter {
public:
    // Starts the image in out (emptied first) with the columns.
    ImageWriter(Bytes& out, const std::vector<ColumnInfo>& columns);
    void AddRow(const std::vector<Variant>& row);
    void Finish();

private:
    Bytes& m_out;
    std::size_t m_width;
    std::size_t m_countAt = 0;
    std::uint32_t m_rows = 0;
};

// The image of the given rows (indexes into the rows, in order), each cell's value given by cell.
using CellReader = std::function<Variant(std::size_t row, std::size_t column)>;
Bytes SaveImage(const std::vector<ColumnInfo>& columns, const std::vector<std::size_t>& rows, const CellReader& cell);

// The same image written into the sink (ImageSink: RowsImage.h).
void SaveImageTo(ImageSink& sink, const std::vector<ColumnInfo>& columns, const std::vector<std::size_t>& rows,
                 const CellReader& cell);
// Raises Error (kErrDataFormat) for a broken image.
ResultTable LoadImage(const std::uint8_t* data, std::size_t size);

} // namespace ado::detail
