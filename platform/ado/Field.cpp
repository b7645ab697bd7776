/*
 * Answers for one column of a recordset's current row by reaching into the recordset that made it:
 * no value is held here, so moving the recordset changes the answer. Work that can fail runs under
 * Guarded, which keeps the error in the recordset, and the result set beforehand stands on
 * failure. Reads go through the recordset's ValueAt and whole writes through its Put; the chunk
 * calls work on its per-column offsets, flags and edit buffer, which a move starts anew.
 */
#include "platform/ado/Field.h"

#include "platform/ado/core/DataTypes.h"
#include "platform/ado/Recordset.h"

#include <algorithm>

namespace ado {

// Tests without raising, so the recordset's last error stays as it was. The index -1 that GetField
// gives for an unknown name answers false here.
bool Field::IsValid() const {
    return m_owner != nullptr && m_owner->m_open && m_index >= 0 &&
           static_cast<std::size_t>(m_index) < m_owner->m_data.columns.size();
}

std::string Field::GetName() const {
    std::string name;
    Guarded(m_owner->m_lastError, [&] {
        m_owner->RequireIndex(m_index);
        name = m_owner->m_data.columns[static_cast<std::size_t>(m_index)].name;
    });
    return name;
}

int Field::GetType() const {
    int type = adEmpty;
    Guarded(m_owner->m_lastError, [&] {
        m_owner->RequireIndex(m_index);
        type = m_owner->m_data.columns[static_cast<std::size_t>(m_index)].type;
    });
    return type;
}

long Field::GetDefinedSize() const {
    long size = -1;
    Guarded(m_owner->m_lastError, [&] {
        m_owner->RequireIndex(m_index);
        size = m_owner->m_data.columns[static_cast<std::size_t>(m_index)].definedSize;
    });
    return size;
}

long Field::GetActualSize() const {
    long size = -1;
    Guarded(m_owner->m_lastError, [&] {
        // ValueAt fetches a blob left in the database, so asking for its size reads it.
        const Variant& v = m_owner->ValueAt(m_index);
        switch (v.GetKind()) {
        case Variant::Kind::Null:
            size = 0;
            break;
        case Variant::Kind::Bytes:
            size = static_cast<long>(v.AsBytes().size());
            break;
        case Variant::Kind::Text:
            size = static_cast<long>(v.AsText().size());
            break;
        // Numbers and the other kinds report their column's defined size.
        default:
            size = m_owner->m_data.columns[static_cast<std::size_t>(m_index)].definedSize;
            break;
        }
    });
    return size;
}

Variant Field::GetValue() const {
    Variant v;
    Guarded(m_owner->m_lastError, [&] { v = m_owner->ValueAt(m_index); });
    return v;
}

bool Field::PutValue(const Variant& value) {
    return Guarded(m_owner->m_lastError, [&] { m_owner->Put(m_index, value); });
}

// Cuts the next piece from the recordset's offset for this column. A blob of 10 bytes read by 4
// gives 4, 4 and 2 bytes, then null; an empty one gives null at once.
Variant Field::GetChunk(long length) {
    Variant chunk;
    Guarded(m_owner->m_lastError, [&] {
        const Variant& v = m_owner->ValueAt(m_index);
        // Refused before the cast to size_t, which would turn it into a huge length.
        if (length < 0) {
            RaiseCode(kErrDataFormat);
        }
        std::size_t& offset = m_owner->m_chunkOffset[static_cast<std::size_t>(m_index)];
        if (v.GetKind() == Variant::Kind::Bytes) {
            const Bytes& bytes = v.AsBytes();
            if (offset >= bytes.size()) {
                return; // null after the end
            }
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), bytes.size() - offset);
            if (offset == 0 && n == bytes.size()) {
                chunk = Variant(v.SharedBytes());
            } else {
                chunk = Variant(
                    Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + n)));
            }
            offset += n;
        } else if (v.GetKind() == Variant::Kind::Text) {
            const std::string& text = v.AsText();
            if (offset >= text.size()) {
                return;
            }
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - offset);
            chunk = Variant(text.substr(offset, n));
            offset += n;
        } else if (!v.IsNull()) {
            // A number cannot be cut; a null value passes by and leaves the chunk null.
            RaiseCode(kErrTypeMismatch);
        }
    });
    return chunk;
}

bool Field::AppendChunk(const Variant& chunk) {
    return Guarded(m_owner->m_lastError, [&] {
        m_owner->RequireIndex(m_index);
        m_owner->RequireCurrent();
        const auto i = static_cast<std::size_t>(m_index);
        const int type = m_owner->m_data.columns[i].type;
        if (chunk.GetKind() != Variant::Kind::Bytes && chunk.GetKind() != Variant::Kind::Text) {
            RaiseCode(kErrTypeMismatch);
        }
        // StartEdit sizes the edit buffer and clears the chunk flags, so it must run before either
        // is read below.
        if (m_owner->m_editMode == adEditNone) {
            m_owner->StartEdit();
        }
        Variant& target = m_owner->m_editValues[i];
        const bool first = !m_owner->m_chunkStarted[i];
        if (IsBinaryType(type) || (type == adEmpty && chunk.GetKind() == Variant::Kind::Bytes)) {
            if (chunk.GetKind() != Variant::Kind::Bytes) {
                RaiseCode(kErrTypeMismatch);
            }
            if (first || target.GetKind() != Variant::Kind::Bytes) {
                target = chunk; // shares the caller's buffer, no copy
            } else {
                // Joined in a copy, since the piece before may still be the caller's own buffer.
                Bytes joined = target.AsBytes();
                joined.insert(joined.end(), chunk.AsBytes().begin(), chunk.AsBytes().end());
                target = Variant(std::move(joined));
            }
        } else {
            const std::optional<std::string> text = chunk.ToText();
            if (!text) {
                RaiseCode(kErrTypeMismatch);
            }
            target = Variant(first || target.GetKind() != Variant::Kind::Text ? *text : target.AsText() + *text);
        }
        // Set only once the piece is in: after a refused first piece the next one still replaces
        // the value. The changed mark makes FinishEdit write the column.
        m_owner->m_chunkStarted[i] = true;
        m_owner->m_changed[i] = true;
    });
}

} // namespace ado
