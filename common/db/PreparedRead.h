#pragma once

#include "platform/ado/core/Variant.h"

#include <string_view>
#include <vector>

// The rows of one query run again and again with other values in its places ("?"), read forward from the
// first row to the last (CDataAccess::PrepareRead). Failures are told by the result, with the text in the
// database's m_strError.
class PreparedRead {
public:
    virtual ~PreparedRead() = default;

    // Runs the query with the values in its places, in order (texts, whole numbers or nulls); on its first row,
    // or at the end when it has none.
    [[nodiscard]] virtual bool Run(const std::vector<ado::Variant>& values) = 0;
    virtual bool IsEOF() const = 0;
    [[nodiscard]] virtual bool MoveNext() = 0;
    // Ends the run before its last row, so that the database holds nothing open for it (its read ends); the
    // bytes handed over are gone.
    virtual void Finish() = 0;
    // A cell of the current row.
    virtual ado::Variant Value(long column) = 0;
    virtual ado::Variant::Kind KindOf(long column) = 0;
    // The text or the bytes of a cell of the current row as the database hands them over, valid until the next
    // Run or MoveNext; empty for a cell that holds neither.
    virtual std::string_view Bytes(long column) = 0;
};
