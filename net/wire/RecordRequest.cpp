#include "net/wire/RecordRequest.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/RecordsetImage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

namespace wire {
namespace {

constexpr const char* kStatementColumn = "SQL";
constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kParts = 3;

using ado::detail::ColumnInfo;

ColumnInfo TextColumn(const std::string& name) {
    ColumnInfo c;
    c.name = name;
    c.type = ado::adLongVarWChar;
    return c;
}

// An image written into pieces of a frame: its blob cells are kept by reference.
class PiecesSink : public ado::detail::ImageSink {
public:
    explicit PiecesSink(FrameBytes& out) : m_out(out) {}
    void Put(const std::uint8_t* bytes, std::size_t size) override { m_out.Append(bytes, size); }
    void PutBlob(const std::shared_ptr<const ado::Bytes>& bytes) override { m_out.AppendShared(bytes); }

private:
    FrameBytes& m_out;
};

FrameBytes ImagePieces(const std::vector<ColumnInfo>& columns, const std::vector<std::size_t>& order,
                       const ado::detail::CellReader& cell) {
    FrameBytes image;
    PiecesSink sink(image);
    ado::detail::SaveImageTo(sink, columns, order, cell);
    return image;
}

bool AppendPart(FrameBytes& out, FrameBytes image) {
    if (image.Size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    const auto n = static_cast<std::uint32_t>(image.Size());
    std::uint8_t length[kLengthSize];
    for (std::size_t i = 0; i < kLengthSize; ++i) {
        length[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    out.Append(length, kLengthSize);
    out.Append(std::move(image));
    return true;
}

bool SameColumns(const StoredRow& a, const StoredRow& b) {
    if (a.arrValues.size() != b.arrValues.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.arrValues.size(); ++i) {
        if (a.arrValues[i].first != b.arrValues[i].first) {
            return false;
        }
    }
    return true;
}

// The image of rows that share the columns of the first: the text columns, then the blob column.
FrameBytes RowsImage(const std::vector<const StoredRow*>& rows) {
    std::vector<ColumnInfo> columns;
    if (!rows.empty()) {
        for (const auto& [name, value] : rows[0]->arrValues) {
            columns.push_back(TextColumn(name));
        }
    }
    ColumnInfo blob;
    blob.name = kRecordBlobColumn;
    blob.type = ado::adLongVarBinary;
    columns.push_back(blob);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const std::size_t blobAt = columns.size() - 1;
    return ImagePieces(columns, order, [&](std::size_t row, std::size_t column) {
        const StoredRow& r = *rows[row];
        if (column == blobAt) {
            return r.pBlob ? ado::Variant(r.pBlob) : ado::Variant(ado::Bytes());
        }
        return ado::Variant(r.arrValues[column].second);
    });
}

// The rows of a part's table: every column text (null read as empty) but the blob column, which holds bytes.
bool ReadRows(const ado::detail::ResultTable& table, std::vector<StoredRow>& rows) {
    std::size_t blobAt = table.columns.size();
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].name == kRecordBlobColumn) {
            if (blobAt != table.columns.size()) {
                return false;
            }
            blobAt = c;
        }
    }
    if (blobAt == table.columns.size()) {
        return false;
    }
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        StoredRow row;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ado::Variant value = table.cells.Get(r, c);
            if (c == blobAt) {
                if (value.GetKind() != ado::Variant::Kind::Bytes) {
                    return false;
                }
                row.pBlob = value.SharedBytes();
            } else if (value.GetKind() == ado::Variant::Kind::Text) {
                row.arrValues.emplace_back(table.columns[c].name, value.AsText());
            } else if (value.IsNull()) {
                row.arrValues.emplace_back(table.columns[c].name, std::string());
            } else {
                return false;
            }
        }
        rows.push_back(std::move(row));
    }
    return true;
}

} // namespace

std::optional<int> ParseProtocolVersion(std::string_view text) {
    int version = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, version);
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return version;
}

std::optional<FrameBytes> EncodeRecordParts(const RecordRows& rows) {
    std::vector<const StoredRow*> files;
    for (const StoredRow& file : rows.arrFiles) {
        if (!SameColumns(file, rows.arrFiles.front())) {
            return std::nullopt;
        }
        files.push_back(&file);
    }
    try {
        std::vector<std::size_t> order(rows.arrStatements.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        FrameBytes out;
        if (AppendPart(out, ImagePieces(
                                {TextColumn(kStatementColumn)}, order,
                                [&](std::size_t row, std::size_t) { return ado::Variant(rows.arrStatements[row]); })) &&
            AppendPart(out, RowsImage({&rows.record})) && AppendPart(out, RowsImage(files))) {
            return out;
        }
        return std::nullopt;
    } catch (const ado::Error&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Bytes> EncodeRecordRows(const RecordRows& rows) {
    std::optional<FrameBytes> parts = EncodeRecordParts(rows);
    if (!parts) {
        return std::nullopt;
    }
    try {
        return parts->Flatten();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<RecordRows> DecodeRecordRows(const std::uint8_t* data, std::size_t size) {
    ado::detail::ResultTable parts[kParts];
    std::size_t at = 0;
    try {
        for (ado::detail::ResultTable& part : parts) {
            if (size - at < kLengthSize) {
                return std::nullopt;
            }
            std::size_t n = 0;
            for (std::size_t i = 0; i < kLengthSize; ++i) {
                n |= static_cast<std::size_t>(data[at + i]) << (8 * i);
            }
            at += kLengthSize;
            if (n > size - at) {
                return std::nullopt;
            }
            part = ado::detail::LoadImage(data + at, n);
            at += n;
        }
    } catch (const ado::Error&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (at != size) {
        return std::nullopt;
    }
    RecordRows rows;
    const ado::detail::ResultTable& statements = parts[0];
    if (statements.columns.size() != 1) {
        return std::nullopt;
    }
    for (std::size_t r = 0; r < statements.RowCount(); ++r) {
        const ado::Variant value = statements.cells.Get(r, 0);
        if (value.GetKind() != ado::Variant::Kind::Text) {
            return std::nullopt;
        }
        rows.arrStatements.push_back(value.AsText());
    }
    std::vector<StoredRow> record;
    if (!ReadRows(parts[1], record) || record.size() != 1 || !ReadRows(parts[2], rows.arrFiles)) {
        return std::nullopt;
    }
    rows.record = std::move(record.front());
    return rows;
}

} // namespace wire
