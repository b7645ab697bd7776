#pragma once

#include "platform/ado/core/Variant.h"

#include <string>

namespace ado {

class Recordset;

// One field of a recordset's current row: its column's name, type and size and the row's value. A
// field names a recordset and a column; it stays usable while that recordset lives, and always speaks
// of the recordset's current row. A field asked for by an unknown name or index reports the error on
// every use. Failures are kept as the recordset's last error.
class Field {
public:
    bool IsValid() const;
    std::string GetName() const;
    int GetType() const;
    long GetDefinedSize() const;
    // Bytes of the current value: a blob's length, a text's UTF-8 length; -1 on failure.
    long GetActualSize() const;

    Variant GetValue() const;
    bool PutValue(const Variant& value);

    // Reads the next length bytes of a blob (or text) value, from where the last read on this row
    // ended; null after the end. A read of the whole value shares its buffer instead of copying.
    Variant GetChunk(long length);
    // Adds bytes to the value being written: the first call after AddNew or a change replaces it.
    bool AppendChunk(const Variant& chunk);

private:
    Field(Recordset* owner, long index) : m_owner(owner), m_index(index) {}

    Recordset* m_owner;
    long m_index;
    friend class Recordset;
};

} // namespace ado
