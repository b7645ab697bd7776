/*
 * Numbers the backends of the process, counts result bytes against a guard and supplies the plain
 * way to stream a statement. Stream runs Query to its end and moves the table into a TableStream
 * with a copy of the guard in force then. Each Next builds one row from the cells held, fetching
 * deferred blobs through the backend, so the backend must outlive the stream.
 */
#include "platform/ado/core/Backend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/Error.h"

#include <atomic>

namespace ado::detail {

Backend::Backend() {
    // Starts at 1, so a source still at its default 0 matches no backend.
    static std::atomic<std::uint64_t> next{1};
    m_serial = next++;
}

void Backend::CountResult(const ResultGuard& guard, std::size_t& bytes, std::size_t more) {
    // Added before the guard is asked: with 900 counted and 200 more, it judges 1100.
    bytes += more;
    if (guard && !guard(bytes)) {
        Raise(kErrOutOfMemory, "内存不足。");
    }
}

namespace {

// A result read whole, handed out a row at a time.
class TableStream : public RowStream {
public:
    TableStream(Backend& backend, ResultTable table, Backend::ResultGuard guard)
        : m_backend(backend), m_table(std::move(table)), m_guard(std::move(guard)) {
        // Read from m_table because the parameter has already been moved from.
        m_columns = m_table.columns;
        m_source = backend.Serial();
    }

    bool Next(std::vector<Variant>& row) override {
        if (m_next >= m_table.RowCount()) {
            return false;
        }
        const std::size_t width = m_columns.size();
        row.assign(width, Variant());
        for (std::size_t column = 0; column < width; ++column) {
            // Any comes first because pending is looked into only when columns are deferred; at
            // width 3, row 2, column 1 is entry 7.
            const bool pending = m_table.deferred.Any() && m_table.deferred.pending[m_next * width + column];
            if (pending) {
                // A blob read now counts as the statement's values did.
                row[column] = m_backend.ReadDeferred(m_table, m_next, column);
                Backend::CountResult(m_guard, m_table.bytes,
                                     row[column].GetKind() == Variant::Kind::Bytes ? row[column].AsBytes().size() : 0);
            } else {
                row[column] = m_table.cells.Get(m_next, column);
            }
        }
        ++m_next;
        return true;
    }

private:
    Backend& m_backend;
    ResultTable m_table;
    Backend::ResultGuard m_guard;
    std::size_t m_next = 0;
};

} // namespace

std::unique_ptr<RowStream> Backend::Stream(const std::string& sql) {
    ResultTable table = Query(sql);
    if (!table.hasRows) {
        return nullptr;
    }
    return std::make_unique<TableStream>(*this, std::move(table), m_resultGuard);
}

long Backend::UpdateRow(const std::string&, const std::vector<ColumnValue>&, std::int64_t) {
    RaiseCode(kErrFeatureNotAvailable);
}

} // namespace ado::detail
