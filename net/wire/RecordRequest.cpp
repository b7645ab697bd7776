/*
 * Packs a record's rows into one binary part and reads them back. The layout is three rows images
 * in fixed order (statements, the one record, its files), each behind a 4-byte length with the
 * lowest byte first. Encoding gathers them in a FrameBytes so that blobs are shared, not copied;
 * decoding checks each length against the bytes left and refuses the whole on the first mismatch.
 */
#include "net/wire/RecordRequest.h"

#include "platform/ado/RowsImage.h"
#include "platform/ado/core/Constants.h"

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

ado::ImageColumn TextColumn(const std::string& name) {
    return {name, ado::adLongVarWChar};
}

// An image written into pieces of a frame: its blob cells are kept by reference.
class PiecesSink : public ado::ImageSink {
public:
    explicit PiecesSink(FrameBytes& out) : m_out(out) {}
    void Put(const std::uint8_t* bytes, std::size_t size) override { m_out.Append(bytes, size); }
    // Sharing the pointer keeps the blob's bytes alive as long as the frame pieces, even if the
    // rows are gone before the frame is sent.
    void PutBlob(const std::shared_ptr<const ado::Bytes>& bytes) override { m_out.AppendShared(bytes); }

private:
    FrameBytes& m_out;
};

// Appends the image of the rows after its length; false when they make no image or one too large.
bool AppendPart(FrameBytes& out, const std::vector<ado::ImageColumn>& columns, std::size_t rowCount,
                const ado::ImageCell& cell) {
    // The image is built apart because its length goes in front and is known only afterwards. A
    // failure also leaves out untouched.
    FrameBytes image;
    PiecesSink sink(image);
    if (!ado::WriteRowsImage(sink, columns, rowCount, cell)) {
        return false;
    }
    if (image.Size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    const auto n = static_cast<std::uint32_t>(image.Size());
    std::uint8_t length[kLengthSize];
    for (std::size_t i = 0; i < kLengthSize; ++i) {
        // The lowest byte goes first: a length of 300 is written as 44, 1, 0, 0. DecodeRecordRows
        // reads it in the same order.
        length[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    out.Append(length, kLengthSize);
    out.Append(std::move(image));
    return true;
}

// Names must match in order too, since AppendRows names the columns from the first row and fetches
// the other rows' values by index.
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

// Appends the image of rows that share the columns of the first: the text columns, then the blob column.
bool AppendRows(FrameBytes& out, const std::vector<const StoredRow*>& rows) {
    std::vector<ado::ImageColumn> columns;
    if (!rows.empty()) {
        for (const auto& [name, value] : rows[0]->arrValues) {
            columns.push_back(TextColumn(name));
        }
    }
    // The blob column is added even when there are no rows, because ReadRows refuses a table
    // without it.
    columns.push_back({kRecordBlobColumn, ado::adLongVarBinary});
    const std::size_t blobAt = columns.size() - 1;
    return AppendPart(out, columns, rows.size(), [&](std::size_t row, std::size_t column) {
        const StoredRow& r = *rows[row];
        if (column == blobAt) {
            // A missing blob is given as empty bytes and not as null, as ReadRows accepts only the
            // bytes kind in this column.
            return r.pBlob ? ado::Variant(r.pBlob) : ado::Variant(ado::Bytes());
        }
        return ado::Variant(r.arrValues[column].second);
    });
}

// The rows of a part's table: every column text (null read as empty) but the blob column, which holds bytes.
bool ReadRows(const ado::RowsImage& table, std::vector<StoredRow>& rows) {
    const std::vector<ado::ImageColumn>& columns = table.Columns();
    // The column count serves as "not found yet". A second blob column, or none at all, refuses
    // the table.
    std::size_t blobAt = columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name == kRecordBlobColumn) {
            if (blobAt != columns.size()) {
                return false;
            }
            blobAt = c;
        }
    }
    if (blobAt == columns.size()) {
        return false;
    }
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        StoredRow row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ado::Variant value = table.Cell(r, c);
            if (c == blobAt) {
                if (value.GetKind() != ado::Variant::Kind::Bytes) {
                    // Rows read before a refusal stay in the caller's vector; DecodeRecordRows
                    // discards them by returning nothing.
                    return false;
                }
                row.pBlob = value.SharedBytes();
            } else if (value.GetKind() == ado::Variant::Kind::Text) {
                row.arrValues.emplace_back(columns[c].name, value.AsText());
            } else if (value.IsNull()) {
                row.arrValues.emplace_back(columns[c].name, std::string());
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
    // The whole text must be a number from 0 up that fits an int: "12" gives 12, while "", "-1",
    // "+1", "12a" and an overflowing number give nothing.
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return version;
}

std::optional<FrameBytes> EncodeRecordParts(const RecordRows& rows) {
    std::vector<const StoredRow*> files;
    for (const StoredRow& file : rows.arrFiles) {
        // A table has one set of columns, so files whose columns differ cannot share an image and
        // the encoding is refused.
        if (!SameColumns(file, rows.arrFiles.front())) {
            return std::nullopt;
        }
        // The pointers refer into rows, which outlives them; no file row is copied here.
        files.push_back(&file);
    }
    try {
        FrameBytes out;
        // The && chain fixes the order of the parts that the decoder expects and stops at the
        // first that fails.
        if (AppendPart(out, {TextColumn(kStatementColumn)}, rows.arrStatements.size(),
                       [&](std::size_t row, std::size_t) { return ado::Variant(rows.arrStatements[row]); }) &&
            AppendRows(out, {&rows.record}) && AppendRows(out, files)) {
            return out;
        }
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
        // Joining the pieces copies every blob into one run, so this allocation can fail although
        // the parts themselves were built.
        return parts->Flatten();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<RecordRows> DecodeRecordRows(const std::uint8_t* data, std::size_t size) {
    std::optional<ado::RowsImage> parts[kParts];
    std::size_t at = 0;
    for (std::optional<ado::RowsImage>& part : parts) {
        if (size - at < kLengthSize) {
            return std::nullopt;
        }
        std::size_t n = 0;
        for (std::size_t i = 0; i < kLengthSize; ++i) {
            n |= static_cast<std::size_t>(data[at + i]) << (8 * i);
        }
        at += kLengthSize;
        // Since at never passes size, size - at cannot wrap, and comparing n with it avoids a sum
        // that could overflow.
        if (n > size - at) {
            return std::nullopt;
        }
        part = ado::ReadRowsImage(data + at, n);
        if (!part) {
            return std::nullopt;
        }
        at += n;
    }
    // Bytes left over after the third image make the whole input invalid.
    if (at != size) {
        return std::nullopt;
    }
    RecordRows rows;
    const ado::RowsImage& statements = *parts[0];
    if (statements.Columns().size() != 1) {
        return std::nullopt;
    }
    for (std::size_t r = 0; r < statements.RowCount(); ++r) {
        const ado::Variant value = statements.Cell(r, 0);
        if (value.GetKind() != ado::Variant::Kind::Text) {
            return std::nullopt;
        }
        rows.arrStatements.push_back(value.AsText());
    }
    std::vector<StoredRow> record;
    // The second part must hold exactly one row, which also makes front() below valid; the files
    // may be none.
    if (!ReadRows(*parts[1], record) || record.size() != 1 || !ReadRows(*parts[2], rows.arrFiles)) {
        return std::nullopt;
    }
    rows.record = std::move(record.front());
    return rows;
}

} // namespace wire
