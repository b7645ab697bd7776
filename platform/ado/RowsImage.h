#pragma once

#include "platform/ado/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Rows written as a recordset image (the format of RecordsetImage.h) and read back without a recordset:
// for a request that carries tables of its own. Like every call of the stand-in, these answer with their
// result; none throws.
namespace ado {

namespace detail {
struct ResultTable;
}

// A column of an image: its name and its field data-type code (adLongVarWChar, adLongVarBinary, ...).
struct ImageColumn {
    std::string name;
    int type = 0;
};

// Where an image is written, in order. The bytes of a blob cell come on their own: a sink may keep the
// variant's shared bytes instead of copying them (a request built from row images as it is sent).
class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual void Put(const std::uint8_t* bytes, std::size_t size) = 0;
    virtual void PutBlob(const std::shared_ptr<const Bytes>& bytes) { Put(bytes->data(), bytes->size()); }
};

// The value of a cell of the rows being written.
using ImageCell = std::function<Variant(std::size_t row, std::size_t column)>;

// Writes the image of rowCount rows into the sink; false when the rows do not fit the format (too many
// columns or rows, a value too large) or memory runs out, and the sink then holds a part of an image.
[[nodiscard]] bool WriteRowsImage(ImageSink& sink, const std::vector<ImageColumn>& columns, std::size_t rowCount,
                                  const ImageCell& cell);

// The rows of an image read back: its columns and its cells, a blob cell sharing its bytes.
class RowsImage {
public:
    const std::vector<ImageColumn>& Columns() const { return m_columns; }
    std::size_t RowCount() const;
    Variant Cell(std::size_t row, std::size_t column) const;

private:
    friend std::optional<RowsImage> ReadRowsImage(const std::uint8_t* data, std::size_t size);
    std::vector<ImageColumn> m_columns;
    std::shared_ptr<const detail::ResultTable> m_table;
};

// The rows of an image; nothing for bytes that break the format's rules (see RecordsetImage.h) or when
// memory runs out.
std::optional<RowsImage> ReadRowsImage(const std::uint8_t* data, std::size_t size);

} // namespace ado
