/*
 * Runs one prepared statement repeatedly and reads its rows forward. Prepare must succeed first;
 * Run then binds the values and steps to the first row, and MoveNext steps on until no row is
 * left. Work on the statement passes through Rows(), which checks the connection each time, while
 * m_onRow alone tells whether there is a current row.
 */
#include "platform/ado/PreparedQuery.h"

#include "platform/ado/core/Backend.h"
#include "platform/ado/core/Constants.h"
#include "platform/ado/sql/SqlLexer.h"

namespace ado {

// The unique_ptr needs the complete type of the rows to delete them, which this source file has.
PreparedQuery::~PreparedQuery() = default;

bool PreparedQuery::Prepare(const std::string& sql, const ConnectionPtr& connection) {
    m_onRow = false;
    // The statement goes before the connection it belongs to. A failed Prepare leaves the query
    // unprepared, not on its former statement.
    m_rows.reset();
    m_connection.reset();
    return Guarded(m_lastError, [&] {
        if (!connection) {
            RaiseCode(kErrInvalidConnection);
        }
        std::unique_ptr<detail::PreparedRows> rows = connection->RequireOpen()->Prepare(sql);
        if (!rows) {
            RaiseCode(kErrFeatureNotAvailable);
        }
        m_rows = std::move(rows);
        m_connection = connection;
    });
}

detail::PreparedRows& PreparedQuery::Rows() {
    if (!m_rows) {
        RaiseCode(kErrObjectClosed);
    }
    // The statement lives in the database it was prepared on; another one (or none) cannot run it.
    if (!m_connection->m_backend || m_connection->m_backend->Serial() != m_rows->Source()) {
        RaiseCode(kErrInvalidConnection);
    }
    m_connection->RequireThisThread();
    return *m_rows;
}

// Cleared first, so that a Next that raises leaves the query at its end.
void PreparedQuery::Step() {
    m_onRow = false;
    m_onRow = Rows().Next();
}

bool PreparedQuery::Run(const std::vector<Variant>& values) {
    m_onRow = false;
    return Guarded(m_lastError, [&] {
        Rows().Run(values);
        Step();
    });
}

// Stepping past the last row succeeds and sets IsEOF; only a further call fails. With two rows,
// the second MoveNext returns true and the third false.
bool PreparedQuery::MoveNext() {
    return Guarded(m_lastError, [&] {
        if (!m_onRow) {
            RaiseCode(kErrNoCurrentRecord);
        }
        Step();
    });
}

void PreparedQuery::Finish() {
    m_onRow = false;
    // A statement of a database closed since holds nothing to end.
    Guarded(m_lastError, [&] { Rows().Finish(); });
}

long PreparedQuery::GetFieldCount() const {
    return m_rows ? static_cast<long>(m_rows->Columns().size()) : -1;
}

// A negative index is passed on as the field count, one past the last column: with 3 columns, -1
// becomes 3.
Variant::Kind PreparedQuery::GetKind(long index) {
    Variant::Kind kind = Variant::Kind::Null;
    Guarded(m_lastError, [&] { kind = Rows().KindOf(static_cast<std::size_t>(index < 0 ? GetFieldCount() : index)); });
    return kind;
}

Variant PreparedQuery::GetCollect(long index) {
    Variant value;
    Guarded(m_lastError, [&] { value = Rows().Value(static_cast<std::size_t>(index < 0 ? GetFieldCount() : index)); });
    return value;
}

// The first of several columns with the same name is taken. An unprepared query also reports the
// item as not found.
Variant PreparedQuery::GetCollect(std::string_view name) {
    if (m_rows) {
        const std::vector<detail::ColumnInfo>& columns = m_rows->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (sql::EqualsNoCase(columns[i].name, name)) {
                return GetCollect(static_cast<long>(i));
            }
        }
    }
    m_lastError = Error(kErrItemNotFound, SystemMessageOf(kErrItemNotFound));
    return {};
}

std::string_view PreparedQuery::GetBytesInPlace(long index) {
    std::string_view bytes;
    Guarded(m_lastError,
            [&] { bytes = Rows().InPlace(static_cast<std::size_t>(index < 0 ? GetFieldCount() : index)); });
    return bytes;
}

} // namespace ado
