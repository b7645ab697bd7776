/*
 * Turns a table of typed cells into one run of bytes and back. SaveImageTo writes rows that are
 * known beforehand, while ImageWriter appends rows as they come and fills in their count last;
 * both go through Writer, WriteHeader and WriteCell, so the layout is the same. LoadImage reads
 * the fields back in that order with a bounds-checked Reader and raises kErrDataFormat at the
 * first one that does not fit. A change to what is written needs the matching change in LoadImage
 * or ReadCell.
 */
#include "platform/ado/RecordsetImage.h"

#include "platform/ado/core/Error.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ado::detail {
namespace {

// These numbers are stored in the images, so renumbering makes existing ones unreadable. A new
// kind needs a tag here and a case in both WriteCell and ReadCell.
enum Tag : std::uint8_t { kNull = 0, kInteger = 1, kDouble = 2, kDate = 3, kText = 4, kBytes = 5 };

// Gathers the small values into a buffer of its own and hands them on in pieces; a blob cell's bytes go
// to the sink by themselves.
class Writer {
public:
    explicit Writer(ImageSink& sink) : m_sink(sink) {}
    void U8(std::uint8_t v) { m_out.push_back(v); }
    void U16(std::uint16_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void U64(std::uint64_t v) { Le(v, 8); }
    void Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
        if (m_out.size() >= kPiece) {
            Flush();
        }
    }
    void Blob(const void* p, std::size_t n) {
        Length(n);
        Raw(p, n);
    }
    // The length goes through the buffer and the bytes do not. Without the flush between them the
    // sink would get the blob ahead of its own length and of the values before it.
    void SharedBlob(const std::shared_ptr<const Bytes>& bytes) {
        Length(bytes->size());
        Flush();
        m_sink.PutBlob(bytes);
    }
    // No destructor does this, so whoever uses a Writer must flush after the last value or lose
    // the tail.
    void Flush() {
        if (!m_out.empty()) {
            m_sink.Put(m_out.data(), m_out.size());
            m_out.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;

    void Length(std::size_t n) {
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            Raise(kErrDataFormat, "记录集的值太大，无法保存。");
        }
        U32(static_cast<std::uint32_t>(n));
    }
    void Le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    ImageSink& m_sink;
    Bytes m_out;
};

// The sink of SaveImage: one buffer.
class BufferSink : public ImageSink {
public:
    explicit BufferSink(Bytes& out) : m_out(out) {}
    void Put(const std::uint8_t* bytes, std::size_t size) override {
        if (m_out.capacity() - m_out.size() < size) {
            // Room past a long cell for what follows it: the buffer is not moved again right after taking the
            // cell, which would hold the cell three times at once (the row's value, the old buffer, the new).
            const std::size_t needed = m_out.size() + size;
            // Doubling keeps many small pieces cheap; the other bound decides for a long one. With
            // an empty buffer and 800,000 bytes to add, it reserves 800,000 + 100,000 + 65,536 =
            // 965,536.
            m_out.reserve(std::max(2 * m_out.capacity(), needed + needed / 8 + kSlack));
        }
        m_out.insert(m_out.end(), bytes, bytes + size);
    }

private:
    static constexpr std::size_t kSlack = 64u << 10;
    Bytes& m_out;
};

[[noreturn]] void Broken() {
    Raise(kErrDataFormat, "记录集数据的格式不正确。");
}

class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(n) {}
    std::size_t Left() const { return m_n - m_pos; }
    const std::uint8_t* Take(std::size_t n) {
        // Compared with what is left rather than as m_pos + n, so a huge n cannot overflow the
        // sum.
        if (n > Left()) {
            Broken();
        }
        const std::uint8_t* at = m_p + m_pos;
        m_pos += n;
        return at;
    }
    std::uint64_t Le(int n) {
        const std::uint8_t* b = Take(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        }
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }

private:
    const std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_pos = 0;
};

void WriteCell(Writer& w, const Variant& v) {
    switch (v.GetKind()) {
    case Variant::Kind::Null:
        w.U8(kNull);
        return;
    case Variant::Kind::Integer:
        w.U8(kInteger);
        w.U64(static_cast<std::uint64_t>(v.AsInteger()));
        return;
    case Variant::Kind::Double: {
        w.U8(kDouble);
        std::uint64_t bits = 0;
        const double d = v.AsDouble();
        std::memcpy(&bits, &d, sizeof bits);
        w.U64(bits);
        return;
    }
    case Variant::Kind::Date: {
        const DateTime& d = v.AsDate();
        w.U8(kDate);
        // The cast through int16 keeps the bits of a negative year: -1 is stored as FF FF, and
        // ReadCell's cast gives -1 again.
        w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(d.year)));
        w.U8(static_cast<std::uint8_t>(d.month));
        w.U8(static_cast<std::uint8_t>(d.day));
        w.U8(static_cast<std::uint8_t>(d.hour));
        w.U8(static_cast<std::uint8_t>(d.minute));
        w.U8(static_cast<std::uint8_t>(d.second));
        return;
    }
    case Variant::Kind::Text:
        w.U8(kText);
        w.Blob(v.AsText().data(), v.AsText().size());
        return;
    case Variant::Kind::Bytes:
        w.U8(kBytes);
        w.SharedBlob(v.SharedBytes());
        return;
    }
}

Variant ReadCell(Reader& r) {
    switch (r.U8()) {
    case kNull:
        return Variant();
    case kInteger:
        return Variant(static_cast<long long>(r.Le(8)));
    case kDouble: {
        const std::uint64_t bits = r.Le(8);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return Variant(d);
    }
    case kDate: {
        DateTime d;
        d.year = static_cast<std::int16_t>(r.U16());
        d.month = r.U8();
        d.day = r.U8();
        d.hour = r.U8();
        d.minute = r.U8();
        d.second = r.U8();
        // The fields arrive as raw numbers, so a month of 13 is possible here. Only a date that
        // survives the trip to text and back unchanged is accepted.
        if (DateTime::Parse(d.ToText()) != d) {
            Broken();
        }
        return Variant(d);
    }
    case kText: {
        const std::uint32_t n = r.U32();
        const std::uint8_t* p = r.Take(n);
        std::string_view s(reinterpret_cast<const char*>(p), n);
        if (!text::IsValidUtf8(s)) {
            Broken();
        }
        return Variant(s);
    }
    case kBytes: {
        const std::uint32_t n = r.U32();
        // Take checks the length before anything of that size is allocated: a claimed
        // 4,000,000,000 bytes in a short image ends here.
        const std::uint8_t* p = r.Take(n);
        return Variant(Bytes(p, p + n));
    }
    default:
        Broken();
    }
}

// The fixed part is 16 bytes and each column adds 9 plus its name, so a single column named ID
// makes a header of 27. Too many columns are refused before the first byte is written.
void WriteHeader(Writer& w, const std::vector<ColumnInfo>& columns) {
    if (columns.size() > kMaxImageColumns) {
        Raise(kErrDataFormat, "记录集太大，无法保存。");
    }
    w.Raw(kImageMagic, sizeof kImageMagic);
    w.U16(kImageVersion);
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(columns.size()));
    for (const ColumnInfo& c : columns) {
        const std::size_t n = std::min<std::size_t>(c.name.size(), kMaxImageNameBytes);
        w.U16(static_cast<std::uint16_t>(n));
        w.Raw(c.name.data(), n);
        w.U16(static_cast<std::uint16_t>(c.type));
        w.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(c.definedSize)));
        w.U8(c.nullable ? 1 : 0);
    }
}

} // namespace

ImageWriter::ImageWriter(Bytes& out, const std::vector<ColumnInfo>& columns) : m_out(out), m_width(columns.size()) {
    m_out.clear();
    BufferSink sink(m_out);
    Writer w(sink);
    WriteHeader(w, columns);
    // Bytes still in the Writer do not count in m_out.size(), so they must go out before the place
    // of the row count is noted. It is kept as an offset because m_out may move as it grows.
    w.Flush();
    m_countAt = m_out.size();
    w.U32(0); // the row count, written by Finish
    w.Flush();
}

// Cells carry no row marks, so a row of another width would shift all that follow; it is refused
// before anything is written.
void ImageWriter::AddRow(const std::vector<Variant>& row) {
    if (m_rows == std::numeric_limits<std::uint32_t>::max() || row.size() != m_width) {
        Raise(kErrDataFormat, "记录集太大，无法保存。");
    }
    BufferSink sink(m_out);
    Writer w(sink);
    for (const Variant& value : row) {
        WriteCell(w, value);
    }
    w.Flush();
    ++m_rows;
}

// Overwrites the four zero bytes at m_countAt, lowest byte first: 258 rows become 02 01 00 00.
// Until then the image claims no rows, and LoadImage refuses it if cells follow.
void ImageWriter::Finish() {
    for (int i = 0; i < 4; ++i) {
        m_out[m_countAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m_rows >> (8 * i));
    }
}

Bytes SaveImage(const std::vector<ColumnInfo>& columns, const std::vector<std::size_t>& rows, const CellReader& cell) {
    Bytes out;
    BufferSink sink(out);
    SaveImageTo(sink, columns, rows, cell);
    return out;
}

// The count is known at the start, so the sink never has to go back. The cell function is asked
// once per cell, row by row, with the index found in rows and not its position: {5, 2} asks for
// row 5 first. Both size limits are tested before the sink gets anything.
void SaveImageTo(ImageSink& sink, const std::vector<ColumnInfo>& columns, const std::vector<std::size_t>& rows,
                 const CellReader& cell) {
    if (rows.size() > std::numeric_limits<std::uint32_t>::max()) {
        Raise(kErrDataFormat, "记录集太大，无法保存。");
    }
    Writer w(sink);
    WriteHeader(w, columns);
    w.U32(static_cast<std::uint32_t>(rows.size()));
    const std::size_t width = columns.size();
    for (std::size_t row : rows) {
        for (std::size_t col = 0; col < width; ++col) {
            WriteCell(w, cell(row, col));
        }
    }
    w.Flush();
}

ResultTable LoadImage(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    if (std::memcmp(r.Take(sizeof kImageMagic), kImageMagic, sizeof kImageMagic) != 0) {
        Broken();
    }
    if (r.U16() != kImageVersion || r.U16() != 0) {
        Broken();
    }
    ResultTable t;
    t.hasRows = true;
    std::vector<ColumnInfo> list;
    const std::uint32_t columns = r.U32();
    if (columns > kMaxImageColumns) {
        Broken();
    }
    for (std::uint32_t i = 0; i < columns; ++i) {
        ColumnInfo c;
        const std::uint16_t n = r.U16();
        if (n > kMaxImageNameBytes) {
            Broken();
        }
        c.name.assign(reinterpret_cast<const char*>(r.Take(n)), n);
        if (!text::IsValidUtf8(c.name)) {
            Broken();
        }
        c.type = r.U16();
        c.definedSize = static_cast<std::int32_t>(r.U32());
        const std::uint8_t nullable = r.U8();
        if (nullable > 1) {
            Broken();
        }
        c.nullable = nullable == 1;
        list.push_back(std::move(c));
    }
    t.SetColumns(std::move(list));
    // The product below is taken in 64 bits, so a large count cannot wrap to a small one: 3
    // columns and 1,000 rows need at least 3,000 bytes left.
    const std::uint32_t rows = r.U32();
    // Every cell takes at least its tag byte: a count beyond the bytes left is a lie.
    if (columns > 0 && static_cast<std::uint64_t>(rows) * columns > r.Left()) {
        Broken();
    }
    // The check above skips this case, and the loop below would count through up to 4,294,967,295
    // empty rows.
    if (columns == 0 && rows != 0) {
        Broken();
    }
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t col = 0; col < columns; ++col) {
            t.cells.Push(ReadCell(r));
        }
    }
    if (r.Left() != 0) {
        Broken();
    }
    return t;
}

} // namespace ado::detail
