/*
 * Keeps a query's rows with a cursor, a filter and one row edit at a time. Open fills it through
 * Attach, either with a whole table in memory or with a stream of which one row is held; Load
 * fills it from a saved image. Reads go through ValueAt, to the edit buffer or to a one-row cache
 * that fetches blobs left in the database. Put and AddNew only fill the edit buffer; FinishEdit,
 * reached from Update, a move, AddNew or SetFilter, writes the database first and the held table
 * after. m_position counts visible rows, which RowAt turns into table rows.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/core/DataTypes.h"
#include "platform/ado/RecordsetImage.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/Collations.h"

#include <algorithm>

namespace ado {
namespace {

// Raised by UpdateRow: the first when no row was changed, the second when the values that should
// name the row fit several.
constexpr const char* kRowNotFoundText = "找不到要更新的行。一些值可能已在最后一次读取后被更改。";
constexpr const char* kTooManyRowsText = "键列信息不足或不正确。更新影响到多行。";

// One "column operator value" term of a filter. A null value stands for the word NULL.
struct Criterion {
    long column = -1;
    std::string op;
    Variant value;
};

// Tells whether a cell meets one filter term. Unlike in SQL, null equals null and differs from
// every other value; an ordering test with a null on either side is false.
bool Compare(const Variant& cell, const std::string& op, const Variant& value) {
    int c = 0;
    if (cell.IsNull() || value.IsNull()) {
        const bool bothNull = cell.IsNull() && value.IsNull();
        return op == "=" ? bothNull : (op == "<>" ? !bothNull : false);
    }
    // Numbers are compared as such only when the filter's value is one and the cell can be read as
    // one: a text cell "10" passes "> 9". Otherwise both sides are compared as text.
    const bool numeric = value.GetKind() == Variant::Kind::Integer || value.GetKind() == Variant::Kind::Double;
    if (numeric && cell.ToDouble()) {
        const double a = *cell.ToDouble();
        const double b = *value.ToDouble();
        c = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        c = sqlite::CompareText(cell.ToText().value_or(std::string()), value.ToText().value_or(std::string()));
    }
    if (op == "=") {
        return c == 0;
    }
    if (op == "<>") {
        return c != 0;
    }
    if (op == "<") {
        return c < 0;
    }
    if (op == ">") {
        return c > 0;
    }
    if (op == "<=") {
        return c <= 0;
    }
    // Only ">=" is left, since SetFilter lets no other operator through.
    return c >= 0;
}

} // namespace

RecordsetPtr Recordset::Create() {
    return RecordsetPtr(new Recordset());
}

void Recordset::RequireOpen() const {
    if (!m_open) {
        RaiseCode(kErrObjectClosed);
    }
}

// A stream counts as one row until it ends and as none after. Its position stays 0, so the same
// end test serves it: 0 >= 1 is false on a row, 0 >= 0 is true at the end.
std::size_t Recordset::VisibleCount() const {
    if (IsStreaming()) {
        return m_streamEnd ? 0 : 1;
    }
    return m_filtered ? m_visible.size() : m_data.RowCount();
}

// The position must be below VisibleCount(); it is not tested here. With visible rows {2, 5},
// position 1 is table row 5.
std::size_t Recordset::RowAt(std::size_t position) const {
    return m_filtered ? m_visible[position] : position;
}

// A row being added counts as current although it has no place in the table yet, so an empty
// recordset can take values after AddNew.
void Recordset::RequireCurrent() const {
    RequireOpen();
    if (m_editMode == adEditAdd) {
        return;
    }
    if (m_position < 0 || static_cast<std::size_t>(m_position) >= VisibleCount()) {
        RaiseCode(kErrNoCurrentRecord);
    }
}

// The first of several columns with the same name wins. Callers may pass the -1 for an unknown
// name straight on, as RequireIndex turns it into kErrItemNotFound.
long Recordset::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < m_data.columns.size(); ++i) {
        if (sql::EqualsNoCase(m_data.columns[i].name, name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void Recordset::RequireIndex(long index) const {
    RequireOpen();
    if (index < 0 || static_cast<std::size_t>(index) >= m_data.columns.size()) {
        RaiseCode(kErrItemNotFound);
    }
}

// Reads the edited value where there is one, else the row's own. In a row being added, a column
// not yet set reads as null. The reference points into the edit buffer or the row cache, so it
// must be used before the next move, edit or read of another row.
const Variant& Recordset::ValueAt(long index) {
    RequireIndex(index);
    RequireCurrent();
    const auto column = static_cast<std::size_t>(index);
    if (m_editMode == adEditAdd || (m_editMode == adEditInProgress && m_changed[column])) {
        return m_editValues[column];
    }
    return Cell(RowAt(static_cast<std::size_t>(m_position)), column);
}

// The flags lie row by row in one vector: with 4 columns, row 2 and column 1 is flag 9. Any() is
// asked first because the vector may be empty when nothing is deferred.
bool Recordset::IsPending(std::size_t row, std::size_t column) const {
    return m_data.deferred.Any() && m_data.deferred.pending[row * m_data.columns.size() + column];
}

// Whether the row can be found again in the database, by its rowid or by key values that are all
// present. Without that, a blob taken out of memory could not be fetched back.
bool Recordset::IsLocatable(std::size_t row) const {
    const detail::DeferredBlobs& deferred = m_data.deferred;
    if (!deferred.Any()) {
        return false;
    }
    if (m_data.rowIdentity) {
        return row < m_data.rowIds.size();
    }
    return !deferred.keyColumns.empty() && std::none_of(deferred.keyColumns.begin(), deferred.keyColumns.end(),
                                                        [&](std::size_t k) { return m_data.cells.IsNull(row, k); });
}

Variant Recordset::ReadDeferred(std::size_t row, std::size_t column) const {
    // The blob stays in the database the rows came from; another database (or none) cannot give it.
    if (!m_connection || !m_connection->m_backend || m_connection->m_backend->Serial() != m_data.deferred.source) {
        RaiseCode(kErrInvalidConnection);
    }
    m_connection->RequireThisThread();
    return m_connection->m_backend->ReadDeferred(m_data, row, column);
}

// Serves one row at a time from a cache, filled column by column as asked. A returned reference
// lasts until another row is asked for or ForgetRow runs.
const Variant& Recordset::Cell(std::size_t row, std::size_t column) {
    if (m_rowOf != row) {
        // Values of the row before, blobs read for it included, are let go.
        m_row.assign(m_data.columns.size(), Variant());
        m_rowKnown.assign(m_data.columns.size(), false);
        m_rowOf = row;
    }
    // Kept apart from the value, since null is a value too. The flag is set after the read, so a
    // failed fetch is tried again at the next request.
    if (!m_rowKnown[column]) {
        m_row[column] = IsPending(row, column) ? ReadDeferred(row, column) : m_data.cells.Get(row, column);
        m_rowKnown[column] = true;
    }
    return m_row[column];
}

// Must run whenever the held cells of the cached row change, or Cell would go on giving the old
// values.
void Recordset::ForgetRow() {
    m_rowOf = kNoRow;
    m_row.clear();
    m_rowKnown.clear();
}

// Swaps the row's blobs in deferred columns for a null cell and a pending flag, so that memory
// does not keep them. A row that cannot be located keeps its bytes, and a cell that is null stays
// a plain null.
void Recordset::DeferRow(std::size_t row) {
    if (!IsLocatable(row)) {
        return;
    }
    const std::size_t width = m_data.columns.size();
    for (std::size_t column = 0; column < width; ++column) {
        if (m_data.deferred.columns[column] && m_data.cells.KindAt(row, column) == Variant::Kind::Bytes) {
            m_data.cells.Set(row, column, Variant());
            m_data.deferred.pending[row * width + column] = true;
        }
    }
}

// Brings every pending blob into the table, through the connection still set.
void Recordset::LoadAllDeferred() {
    if (!m_data.deferred.Any()) {
        return;
    }
    const std::size_t width = m_data.columns.size();
    for (std::size_t row = 0; row < m_data.RowCount(); ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            if (IsPending(row, column)) {
                m_data.cells.Set(row, column, ReadDeferred(row, column));
            }
        }
    }
    // Dropped only after the loop, because IsPending and ReadDeferred need it. When a read fails
    // midway the flags stand, and a later call fetches those blobs again.
    m_data.deferred = detail::DeferredBlobs();
    ForgetRow();
}

// Replaces the recordset's rows and puts the cursor on the first. A result without rows of any
// kind, as of a statement that is no query, leaves the recordset closed. Position 0 of an empty
// table is both beginning and end.
void Recordset::Attach(detail::ResultTable table, ConnectionPtr connection, std::string baseTable, long cursorType,
                       long lockType) {
    m_data = std::move(table);
    m_open = m_data.hasRows;
    m_connection = std::move(connection);
    m_baseTable = std::move(baseTable);
    m_cursorType = cursorType;
    m_lockType = lockType;
    m_detachedCopy = false;
    m_stream.reset();
    m_streamEnd = false;
    m_filter.clear();
    m_filtered = false;
    m_visible.clear();
    m_editMode = adEditNone;
    m_position = 0;
    ForgetRow();
    // Comes after m_data is set, since its column count sizes the chunk state.
    ResetChunks();
}

void Recordset::RequireNotStreaming() const {
    if (IsStreaming()) {
        RaiseCode(kErrFeatureNotAvailable);
    }
}

// Takes the next row of the stream into the row cache. At the end, and after a failure,
// m_streamEnd makes VisibleCount() 0, so there is no current row.
void Recordset::FetchStreamRow() {
    ForgetRow();
    ResetChunks();
    std::vector<Variant> row;
    bool more = false;
    try {
        // The rows stay in the database the stream reads; another database (or none) cannot give them.
        if (!m_connection || !m_connection->m_backend || m_connection->m_backend->Serial() != m_stream->Source()) {
            RaiseCode(kErrInvalidConnection);
        }
        m_connection->RequireThisThread();
        more = m_stream->Next(row);
    } catch (...) {
        m_streamEnd = true; // a row that cannot be read ends the rows, with the error
        throw;
    }
    if (!more) {
        m_streamEnd = true;
        return;
    }
    // The current row is held as the row cache of row 0, every value known.
    m_row = std::move(row);
    // With everything marked known, Cell answers from the cache and does not turn to m_data.cells,
    // which hold no rows for a stream.
    m_rowKnown.assign(m_row.size(), true);
    m_rowOf = 0;
}

void Recordset::ResetChunks() {
    m_chunkOffset.assign(m_data.columns.size(), 0);
    m_chunkStarted.assign(m_data.columns.size(), false);
}

// Runs the statement and takes its rows; the recordset must be closed. Forward-only rows stay in
// the database and come one by one, those of other cursors are read into memory as a table.
bool Recordset::Open(const std::string& source, const ConnectionPtr& connection, long cursorType, long lockType,
                     long options) {
    return Guarded(m_lastError, [&] {
        if (m_open) {
            RaiseCode(kErrObjectOpen);
        }
        if (!connection || !connection->m_backend) {
            RaiseCode(kErrInvalidConnection);
        }
        connection->RequireThisThread();
        std::string statement = source;
        const sql::Tokens sig = sql::Significant(sql::Lex(source));
        // A source of a single token, such as "Orders", is taken as a table name and becomes
        // "SELECT * FROM Orders", unless the options say it is something else.
        if (options == adCmdTable || (options == adCmdUnknown && sig.size() == 1)) {
            statement = "SELECT * FROM " + source;
        }
        if (cursorType == adOpenForwardOnly) {
            std::unique_ptr<detail::RowStream> stream = connection->m_backend->Stream(statement);
            detail::ResultTable table;
            table.hasRows = stream != nullptr;
            if (stream) {
                table.SetColumns(stream->Columns());
            }
            // Forward-only rows are read as they come and cannot be changed.
            Attach(std::move(table), connection, std::string(), cursorType, adLockReadOnly);
            // Set after Attach, which drops any stream.
            m_stream = std::move(stream);
            m_streamEnd = false;
            m_streamMoved = false;
            if (m_stream) {
                try {
                    FetchStreamRow();
                } catch (...) {
                    // Closed again when the first row cannot be read, so that Open may be called
                    // anew.
                    m_open = false;
                    m_stream.reset();
                    throw;
                }
            }
            return;
        }
        detail::ResultTable table = connection->m_backend->Query(statement);
        // The one table that edits are written to. While it is empty the recordset is read-only.
        std::string base = sql::SingleSourceTable(sql::Significant(sql::Lex(statement)));
        if (base.empty() && !table.columns.empty()) {
            // A join or an expression list may still come from one table only.
            base = table.columns[0].baseTable;
            for (const detail::ColumnInfo& c : table.columns) {
                // One column from elsewhere is enough: columns of Orders, Orders and Customers
                // leave no base table.
                if (!sql::EqualsNoCase(c.baseTable, base)) {
                    base.clear();
                    break;
                }
            }
        }
        Attach(std::move(table), connection, base, cursorType, lockType);
    });
}

// Lets go of rows, filter and connection. An edit in progress is dropped, not written, unlike on a
// move.
bool Recordset::Close() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        m_open = false;
        // The stream goes before the connection whose database it reads.
        m_stream.reset();
        m_streamEnd = false;
        m_data = detail::ResultTable();
        m_connection.reset();
        m_editMode = adEditNone;
        m_editValues.clear();
        m_visible.clear();
        m_filtered = false;
        m_filter.clear();
        ForgetRow();
    });
}

// A closed recordset answers true and keeps the error, so a loop that runs until the end stops.
bool Recordset::IsEOF() const {
    bool eof = true;
    Guarded(m_lastError, [&] {
        RequireOpen();
        // Compared as signed numbers: before the first row the position is -1, which as an
        // unsigned number would lie past any count.
        eof = m_position >= static_cast<long>(VisibleCount());
    });
    return eof;
}

bool Recordset::IsBOF() const {
    bool bof = true;
    Guarded(m_lastError, [&] {
        RequireOpen();
        bof = m_position < 0 || VisibleCount() == 0;
    });
    return bof;
}

// Places the cursor between -1, before the first row, and the row count, after the last. If
// writing the open edit raises, cursor and edit stay as they were.
void Recordset::MoveTo(long position) {
    RequireOpen();
    if (m_editMode != adEditNone) {
        // Moving away writes the row being edited, as the desktop's recordsets do.
        FinishEdit();
    }
    // Counted after FinishEdit, which may have added a row.
    const long count = static_cast<long>(VisibleCount());
    m_position = std::clamp(position, -1L, count);
    ForgetRow();
    ResetChunks();
}

bool Recordset::MoveFirst() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        // A stream's position stays 0, so m_streamMoved is what tells that its first row is gone.
        if (m_cursorType == adOpenForwardOnly && (m_position > 0 || m_streamMoved)) {
            RaiseCode(kErrFeatureNotAvailable);
        }
        if (IsStreaming()) {
            return; // still on the first row
        }
        MoveTo(0);
    });
}

bool Recordset::MoveLast() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        RequireNotStreaming();
        MoveTo(static_cast<long>(VisibleCount()) - 1);
        // On no rows MoveTo(-1) leaves the cursor at -1, where IsEOF would be false; 0 is both
        // beginning and end.
        if (VisibleCount() == 0) {
            m_position = 0;
        }
    });
}

bool Recordset::MoveNext() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        // At the end a move is still allowed while an edit is open: after AddNew on an empty
        // recordset it writes the new row.
        if (m_editMode == adEditNone && m_position >= static_cast<long>(VisibleCount())) {
            RaiseCode(kErrNoCurrentRecord);
        }
        if (IsStreaming()) {
            // Set before the fetch, so that MoveFirst is refused even when the fetch fails.
            m_streamMoved = true;
            FetchStreamRow();
            return;
        }
        MoveTo(m_position + 1);
    });
}

// From the first row the cursor goes to -1, which succeeds and makes IsBOF true; only the next
// call fails.
bool Recordset::MovePrevious() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        if (m_cursorType == adOpenForwardOnly) {
            RaiseCode(kErrFeatureNotAvailable);
        }
        if (m_editMode == adEditNone && (m_position < 0 || VisibleCount() == 0)) {
            RaiseCode(kErrNoCurrentRecord);
        }
        MoveTo(m_position - 1);
    });
}

long Recordset::GetRecordCount() const {
    long count = -1;
    Guarded(m_lastError, [&] {
        RequireOpen();
        // The rows of a forward-only cursor are not counted, as they are not read in advance.
        // Otherwise only rows that pass the filter count.
        count = m_cursorType == adOpenForwardOnly ? -1 : static_cast<long>(VisibleCount());
    });
    return count;
}

long Recordset::GetFieldCount() const {
    long count = 0;
    Guarded(m_lastError, [&] {
        RequireOpen();
        count = static_cast<long>(m_data.columns.size());
    });
    return count;
}

// Hands out a field even for a bad index; each later read or write through it raises again in
// RequireIndex.
Field Recordset::GetField(long index) {
    Guarded(m_lastError, [&] { RequireIndex(index); });
    return Field(this, index);
}

Field Recordset::GetField(std::string_view name) {
    long index = -1;
    Guarded(m_lastError, [&] {
        RequireOpen();
        index = IndexOf(name);
        if (index < 0) {
            RaiseCode(kErrItemNotFound);
        }
    });
    return Field(this, index);
}

Variant Recordset::GetCollect(long index) {
    Variant v;
    Guarded(m_lastError, [&] { v = ValueAt(index); });
    return v;
}

Variant Recordset::GetCollect(std::string_view name) {
    Variant v;
    Guarded(m_lastError, [&] {
        RequireOpen();
        v = ValueAt(IndexOf(name));
    });
    return v;
}

// Opens an edit of the current row with nothing changed yet. Whether there is a current row is for
// the caller to check first, as Put and AppendChunk do.
void Recordset::StartEdit() {
    if (IsReadOnly()) {
        RaiseCode(kErrFeatureNotAvailable);
    }
    // Unchanged columns are read from the row itself (ValueAt), so a blob left in the database stays there.
    const std::size_t width = m_data.columns.size();
    m_editValues.assign(width, Variant());
    m_changed.assign(width, false);
    m_chunkStarted.assign(width, false);
    m_editMode = adEditInProgress;
}

// Stores one value in the edit buffer; the database sees it at FinishEdit. Conversion to the
// column's type comes before StartEdit, so a value refused there opens no edit.
void Recordset::Put(long index, Variant value) {
    RequireIndex(index);
    RequireCurrent();
    const Variant converted = ConvertForColumn(value, m_data.columns[static_cast<std::size_t>(index)].type);
    if (m_editMode == adEditNone) {
        StartEdit();
    }
    m_editValues[static_cast<std::size_t>(index)] = converted;
    m_changed[static_cast<std::size_t>(index)] = true;
}

bool Recordset::PutCollect(long index, const Variant& value) {
    return Guarded(m_lastError, [&] { Put(index, value); });
}

bool Recordset::PutCollect(std::string_view name, const Variant& value) {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        Put(IndexOf(name), value);
    });
}

// Edits need a lock type that allows them, one base table and a connection. Rows loaded from an
// image stay read-only even after a connection is set.
bool Recordset::IsReadOnly() const {
    return m_detachedCopy || IsStreaming() || m_lockType == adLockReadOnly || m_baseTable.empty() || !m_connection;
}

// Opens an empty row in the edit buffer, after writing an edit still open. The cursor does not
// move until FinishEdit, so CancelUpdate leads back to the row it was on.
bool Recordset::AddNew() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        if (m_editMode != adEditNone) {
            FinishEdit();
        }
        if (IsReadOnly()) {
            RaiseCode(kErrFeatureNotAvailable);
        }
        const std::size_t width = m_data.columns.size();
        m_editValues.assign(width, Variant());
        m_changed.assign(width, false);
        m_chunkStarted.assign(width, false);
        m_editMode = adEditAdd;
    });
}

// Writes the open edit, added or changed row, and then brings the held table in line. The database
// comes first: if it refuses, the table and the edit stay as they were and the caller can correct
// or cancel.
void Recordset::FinishEdit() {
    if (!m_connection || !m_connection->m_backend) {
        RaiseCode(kErrInvalidConnection);
    }
    m_connection->RequireThisThread();
    detail::Backend& backend = *m_connection->m_backend;
    // An alias must be undone for the write: "SELECT Name AS N" shows a column N, but the table
    // knows it as Name.
    auto targetColumn = [&](std::size_t i) {
        const detail::ColumnInfo& c = m_data.columns[i];
        return c.baseColumn.empty() ? c.name : c.baseColumn;
    };
    // A column whose table is not known is taken as one of the base table.
    auto belongs = [&](std::size_t i) {
        const detail::ColumnInfo& c = m_data.columns[i];
        return c.baseTable.empty() || sql::EqualsNoCase(c.baseTable, m_baseTable);
    };
    std::vector<detail::ColumnValue> values;
    for (std::size_t i = 0; i < m_data.columns.size(); ++i) {
        // Only columns that were set are sent, so an insert leaves the others to the database.
        if (m_changed[i] && belongs(i)) {
            values.push_back({targetColumn(i), m_data.columns[i].type, m_editValues[i]});
        }
    }
    const std::size_t width = m_data.columns.size();
    std::size_t row = 0;
    if (m_editMode == adEditAdd) {
        const std::int64_t rowId = backend.Insert(m_baseTable, values);
        for (std::size_t i = 0; i < width; ++i) {
            // Cells, pending flags and rowids grow in step; a flag missing here would shift the
            // row * width + column place of later rows.
            m_data.cells.Push(m_editValues[i]);
            if (m_data.deferred.Any()) {
                m_data.deferred.pending.push_back(false);
            }
        }
        row = m_data.RowCount() - 1;
        if (m_data.rowIdentity) {
            m_data.rowIds.push_back(rowId);
        }
        // A new row stays visible under a filter whether or not it meets the terms, since the
        // cursor goes to it.
        if (m_filtered) {
            m_visible.push_back(row);
        }
        m_position = static_cast<long>(VisibleCount()) - 1;
    } else if (m_editMode == adEditInProgress) {
        row = RowAt(static_cast<std::size_t>(m_position));
        // Without a changed column of the base table there is nothing to send, and no UPDATE is
        // run.
        if (!values.empty()) {
            UpdateRow(row, values);
        }
        for (std::size_t i = 0; i < width; ++i) {
            if (m_changed[i]) {
                m_data.cells.Set(row, i, m_editValues[i]);
                if (m_data.deferred.Any()) {
                    // The new value is in the cell now; a flag left standing would make reads
                    // fetch from the database instead. DeferRow below sets it again for blobs it
                    // takes out.
                    m_data.deferred.pending[row * width + i] = false;
                }
            }
        }
    }
    m_editMode = adEditNone;
    m_editValues.clear();
    m_changed.clear();
    // What was written stays in the database; the row reads it again when asked.
    DeferRow(row);
    ForgetRow();
    ResetChunks();
}

// Writes the changed values into exactly the one row the recordset holds: found by its rowid, by its
// whole key, or by all its short values when the table has neither and those values single it out.
void Recordset::UpdateRow(std::size_t row, const std::vector<detail::ColumnValue>& values) {
    detail::Backend& backend = *m_connection->m_backend;
    long changed = 0;
    if (m_data.rowIdentity) {
        changed = backend.UpdateRow(m_baseTable, values, m_data.rowIds[row]);
    } else {
        const std::size_t width = m_data.columns.size();
        auto targetColumn = [&](std::size_t i) {
            const detail::ColumnInfo& c = m_data.columns[i];
            return c.baseColumn.empty() ? c.name : c.baseColumn;
        };
        auto belongs = [&](std::size_t i) {
            const detail::ColumnInfo& c = m_data.columns[i];
            return c.baseTable.empty() || sql::EqualsNoCase(c.baseTable, m_baseTable);
        };
        std::vector<detail::ColumnValue> where;
        // The cells still hold the values last read, as FinishEdit stores the new ones after this
        // call. So a changed key column is looked up by its old value.
        const std::vector<std::string> keys = backend.KeyColumns(m_baseTable);
        for (const std::string& key : keys) {
            for (std::size_t i = 0; i < width; ++i) {
                if (belongs(i) && sql::EqualsNoCase(targetColumn(i), key)) {
                    where.push_back({key, m_data.columns[i].type, m_data.cells.Get(row, i)});
                    break;
                }
            }
        }
        // A key of two columns with only one of them selected gives one condition for two keys,
        // which could fit several rows.
        const bool wholeKey = !keys.empty() && where.size() == keys.size();
        if (!wholeKey) {
            where.clear();
            for (std::size_t i = 0; i < width; ++i) {
                const int type = m_data.columns[i].type;
                // Blobs and long texts are left out of the comparison, so the short values alone
                // must tell the row apart.
                if (belongs(i) && !IsBinaryType(type) && type != adLongVarWChar && type != adLongVarChar) {
                    where.push_back({targetColumn(i), type, m_data.cells.Get(row, i)});
                }
            }
            // Asked before the write, so that no row is touched when several fit.
            if (backend.Count(m_baseTable, where) > 1) {
                Raise(kErrFail, kTooManyRowsText);
            }
        }
        changed = backend.Update(m_baseTable, values, where);
    }
    // The row was deleted, or a value it is found by was changed, since it was read.
    if (changed == 0) {
        Raise(kErrFail, kRowNotFoundText);
    }
}

// Succeeds without doing anything when no edit is open.
bool Recordset::Update() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        if (m_editMode == adEditNone) {
            return;
        }
        FinishEdit();
    });
}

// Drops the edit buffer only. The held table was not touched by the edit, so the row shows its
// former values again.
bool Recordset::CancelUpdate() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        if (m_editMode == adEditAdd) {
            m_position = std::min<long>(m_position, static_cast<long>(VisibleCount()));
        }
        m_editMode = adEditNone;
        m_editValues.clear();
        ResetChunks();
    });
}

// Shows only the rows that meet all terms, written as column, operator and value and joined by
// AND; blank criteria show all rows again. An open edit is written first. A malformed term raises
// before the former filter is replaced.
bool Recordset::SetFilter(const std::string& criteria) {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        RequireNotStreaming();
        if (m_editMode != adEditNone) {
            FinishEdit();
        }
        const sql::Tokens sig = sql::Significant(sql::Lex(criteria));
        if (sig.empty()) {
            m_filter.clear();
            m_filtered = false;
            m_visible.clear();
            m_position = 0;
            return;
        }
        std::vector<Criterion> conditions;
        // Each round takes three tokens and the AND after them. "Qty >= 5 AND Name = 'Ann'" has 7
        // tokens: the first round ends at 3, skips the AND to 4, and the second ends at 7.
        for (std::size_t i = 0; i < sig.size();) {
            if (i + 2 >= sig.size()) {
                RaiseCode(kErrDataFormat);
            }
            Criterion c;
            c.column = IndexOf(sig[i].Name());
            c.op = sig[i + 1].text;
            const sql::Token& v = sig[i + 2];
            if (c.column < 0 ||
                !(c.op == "=" || c.op == "<>" || c.op == "<" || c.op == ">" || c.op == "<=" || c.op == ">=")) {
                RaiseCode(kErrDataFormat);
            }
            if (v.Is(sql::Token::Kind::String)) {
                // Takes off the outer quotes, then turns each doubled quote inside into one:
                // 'O''Neil' becomes O'Neil.
                std::string text = v.text.substr(1, v.text.size() - 2);
                std::string unquoted;
                for (std::size_t k = 0; k < text.size(); ++k) {
                    unquoted += text[k];
                    if (text[k] == '\'' && k + 1 < text.size() && text[k + 1] == '\'') {
                        ++k;
                    }
                }
                c.value = Variant(unquoted);
            } else if (v.Is(sql::Token::Kind::Number)) {
                const std::optional<double> number = Variant(v.text).ToDouble();
                if (!number) {
                    RaiseCode(kErrDataFormat); // "1.2.3" reads as one number token but is none
                }
                c.value = Variant(*number);
            } else if (v.IsWord("NULL")) {
                c.value = Variant();
            } else {
                RaiseCode(kErrDataFormat);
            }
            conditions.push_back(std::move(c));
            i += 3;
            if (i < sig.size()) {
                // An AND with nothing after it is refused here; the loop would otherwise end and
                // accept it.
                if (!sig[i].IsWord("AND") || i + 1 >= sig.size()) {
                    RaiseCode(kErrDataFormat);
                }
                ++i;
            }
        }
        // Every row of the table is tested, so a new filter replaces the former one and does not
        // narrow it. The list is built apart, and a blob that cannot be read leaves the former
        // filter standing.
        std::vector<std::size_t> visible;
        for (std::size_t row = 0; row < m_data.RowCount(); ++row) {
            bool keep = true;
            for (const Criterion& c : conditions) {
                const auto column = static_cast<std::size_t>(c.column);
                // Once a term has failed, the rest are not evaluated, which spares fetching a blob
                // for them. Cells are read past the row cache.
                keep =
                    keep && Compare(IsPending(row, column) ? ReadDeferred(row, column) : m_data.cells.Get(row, column),
                                    c.op, c.value);
            }
            if (keep) {
                visible.push_back(row);
            }
        }
        m_filter = criteria;
        m_visible = std::move(visible);
        m_filtered = true;
        // On the first row that passes; with none, at beginning and end at once.
        m_position = 0;
        ForgetRow();
        ResetChunks();
    });
}

// Writes the visible rows into an image that Load can read. A stream is used up by it and stands
// at its end afterwards; a table keeps its cursor, and values of an edit not yet written are not
// included.
bool Recordset::Save(Bytes& out) {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        if (IsStreaming()) {
            // The rows from the current one to the last go into the image as they come, each let go
            // before the next is read: the image is all that grows.
            detail::ImageWriter writer(out, m_data.columns);
            while (!m_streamEnd) {
                writer.AddRow(m_row);
                m_row.clear();
                m_streamMoved = true;
                FetchStreamRow();
            }
            writer.Finish();
            return;
        }
        std::vector<std::size_t> rows(VisibleCount());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i] = RowAt(i);
        }
        // Blobs still in the database are fetched one by one as the image asks for them, and are
        // not kept in the table.
        out = detail::SaveImage(m_data.columns, rows, [&](std::size_t row, std::size_t column) {
            return IsPending(row, column) ? ReadDeferred(row, column) : m_data.cells.Get(row, column);
        });
    });
}

// Fills a closed recordset from a saved image, with no connection and no base table.
bool Recordset::Load(const std::uint8_t* data, std::size_t size) {
    return Guarded(m_lastError, [&] {
        if (m_open) {
            RaiseCode(kErrObjectOpen);
        }
        detail::ResultTable table = detail::LoadImage(data, size);
        Attach(std::move(table), nullptr, std::string(), adOpenStatic, adLockReadOnly);
        // Set after Attach, which clears it.
        m_detachedCopy = true;
    });
}

// Moves the rows to another open connection, or detaches them with a null one, after which they
// cannot be edited.
bool Recordset::SetActiveConnection(const ConnectionPtr& connection) {
    return Guarded(m_lastError, [&] {
        if (connection && !connection->m_backend) {
            RaiseCode(kErrInvalidConnection);
        }
        // Done while m_connection is still the old one, the only one that can give the blobs. If a
        // read fails, the recordset keeps that connection.
        if (m_data.deferred.Any() && (!connection || connection->m_backend->Serial() != m_data.deferred.source)) {
            // Away from the database that holds them, the rows need their blobs with them.
            LoadAllDeferred();
        }
        m_connection = connection;
    });
}

} // namespace ado
