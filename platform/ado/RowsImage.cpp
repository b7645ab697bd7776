/*
 * Wraps SaveImageTo and LoadImage for callers that want a plain result: an Error or a failed
 * allocation becomes false or an empty optional. Other exceptions, such as one thrown by the cell
 * function, pass through. A loaded image keeps its table and answers cell requests from it.
 */
#include "platform/ado/RowsImage.h"

#include "platform/ado/RecordsetImage.h"
#include "platform/ado/core/Error.h"

#include <new>

namespace ado {

bool WriteRowsImage(ImageSink& sink, const std::vector<ImageColumn>& columns, std::size_t rowCount,
                    const ImageCell& cell) {
    try {
        std::vector<detail::ColumnInfo> info(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            info[i].name = columns[i].name;
            info[i].type = columns[i].type;
        }
        // SaveImageTo wants row indexes, so all rows in order are listed: 3 rows give 0, 1, 2.
        std::vector<std::size_t> order(rowCount);
        for (std::size_t i = 0; i < rowCount; ++i) {
            order[i] = i;
        }
        detail::SaveImageTo(sink, info, order, cell);
        return true;
    } catch (const Error&) {
        // Pieces may already have reached the sink, so after false its content is not a whole
        // image.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::size_t RowsImage::RowCount() const {
    return m_table->RowCount();
}

Variant RowsImage::Cell(std::size_t row, std::size_t column) const {
    return m_table->cells.Get(row, column);
}

std::optional<RowsImage> ReadRowsImage(const std::uint8_t* data, std::size_t size) {
    try {
        auto table = std::make_shared<detail::ResultTable>(detail::LoadImage(data, size));
        RowsImage image;
        for (const detail::ColumnInfo& c : table->columns) {
            image.m_columns.push_back({c.name, c.type});
        }
        image.m_table = std::move(table);
        return image;
    } catch (const Error&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace ado
