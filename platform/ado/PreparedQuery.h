#pragma once

#include "platform/ado/Connection.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/core/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

// A query prepared once on a connection and run again and again with other values in its places ("?"),
// its rows read forward (a prepared command with parameters): reading a record at a time by its id costs the
// statement's translation and preparation once, not once a record. A cell's text or bytes can be read where
// the database holds them, without a copy. Only a database of the Access kind keeps prepared statements: on
// another one Prepare fails with kErrFeatureNotAvailable and the caller writes the values into its statement.
// Failures return false (or a null value) and are kept as GetLastError().
class PreparedQuery {
public:
    PreparedQuery() = default;
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
    ~PreparedQuery();

    // Prepares the statement, which yields rows, on the connection.
    [[nodiscard]] bool Prepare(const std::string& sql, const ConnectionPtr& connection);
    bool IsPrepared() const { return m_rows != nullptr; }

    // Runs the query with the values in its places, in order; on its first row, or at the end when it has none.
    [[nodiscard]] bool Run(const std::vector<Variant>& values);
    // At the end of the rows; true before the first run and after a failure.
    bool IsEOF() const { return !m_onRow; }
    [[nodiscard]] bool MoveNext();
    // Ends the run before its last row, so that the database holds nothing open for it (its read ends): at the
    // end, with no current row.
    void Finish();

    long GetFieldCount() const;
    // A cell of the current row by index or by name (without regard to case).
    Variant::Kind GetKind(long index);
    Variant GetCollect(long index);
    Variant GetCollect(std::string_view name);
    // The text or the bytes of a cell of the current row where the database holds them, valid until the next
    // Run or MoveNext; empty for a cell that holds neither (and after a failure).
    std::string_view GetBytesInPlace(long index);

    const Error& GetLastError() const { return m_lastError; }

private:
    // The rows, once their connection is known to be open, on its backend, and free for this thread.
    detail::PreparedRows& Rows();
    void Step();

    ConnectionPtr m_connection;
    std::unique_ptr<detail::PreparedRows> m_rows;
    bool m_onRow = false;
    Error m_lastError;
};

} // namespace ado
