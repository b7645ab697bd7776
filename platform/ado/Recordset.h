#pragma once

#include "platform/ado/core/Backend.h"
#include "platform/ado/Connection.h"
#include "platform/ado/core/Constants.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/Field.h"
#include "platform/ado/core/Variant.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

inline constexpr long adEditNone = 0;
inline constexpr long adEditInProgress = 1;
inline constexpr long adEditAdd = 2;

// A static, client-side recordset ("ADODB.Recordset"): all rows of its statement in memory, moved
// over in both directions, with new and changed rows written to the statement's table. Shared by
// reference (RecordsetPtr). See platform/ado/Ado.h for the whole API.
class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    static RecordsetPtr Create();

    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    [[nodiscard]] bool Open(const std::string& source, const ConnectionPtr& connection, long cursorType = adOpenStatic,
                            long lockType = adLockOptimistic, long options = adCmdText);
    bool Close();
    long GetState() const { return m_open ? adStateOpen : adStateClosed; }

    // End and start of the rows; a closed recordset answers true and keeps the error.
    bool IsEOF() const;
    bool IsBOF() const;
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    // Rows (of the filter, when one is set); -1 when closed or forward-only.
    long GetRecordCount() const;

    long GetFieldCount() const;
    Field GetField(long index);
    Field GetField(std::string_view name);
    Variant GetCollect(long index);
    Variant GetCollect(std::string_view name);
    [[nodiscard]] bool PutCollect(long index, const Variant& value);
    [[nodiscard]] bool PutCollect(std::string_view name, const Variant& value);

    [[nodiscard]] bool AddNew();
    [[nodiscard]] bool Update();
    bool CancelUpdate();
    long GetEditMode() const { return m_editMode; }

    // Shows only the rows that meet "FIELD op value [AND FIELD op value ...]" (op one of = <> < > <=
    // >=, values quoted texts or numbers); an empty criteria shows all rows again.
    [[nodiscard]] bool SetFilter(const std::string& criteria);
    const std::string& GetFilter() const { return m_filter; }

    // The rows as bytes of the recordset image (RecordsetImage.h) and back: a loaded recordset is a
    // detached, read-only copy. A forward-only recordset saves the rows from its current one to its last,
    // reading them as it goes, so that the image is all that is held.
    [[nodiscard]] bool Save(Bytes& out);
    [[nodiscard]] bool Load(const std::uint8_t* data, std::size_t size);
    [[nodiscard]] bool Load(const Bytes& image) { return Load(image.data(), image.size()); }

    [[nodiscard]] bool SetActiveConnection(const ConnectionPtr& connection);
    ConnectionPtr GetActiveConnection() const { return m_connection; }
    void SetCursorLocation(long location) { m_cursorLocation = location; }
    long GetCursorLocation() const { return m_cursorLocation; }
    bool IsReadOnly() const;

    const Error& GetLastError() const { return m_lastError; }

private:
    Recordset() = default;

    void Attach(detail::ResultTable table, ConnectionPtr connection, std::string baseTable, long cursorType,
                long lockType);
    void RequireOpen() const;
    std::size_t RowAt(std::size_t position) const;
    std::size_t VisibleCount() const;
    void RequireCurrent() const;
    long IndexOf(std::string_view name) const;
    void RequireIndex(long index) const;
    const Variant& ValueAt(long index);
    void Put(long index, Variant value);
    void StartEdit();
    void FinishEdit();
    void UpdateRow(std::size_t row, const std::vector<detail::ColumnValue>& values);
    void ResetChunks();
    void MoveTo(long position);

    // The values of the current row are taken from the store as they are asked for and kept while the
    // row is current; so are blobs left in the database, so a whole-table copy holds one row's blobs at
    // a time.
    const Variant& Cell(std::size_t row, std::size_t column);
    void ForgetRow();
    bool IsPending(std::size_t row, std::size_t column) const;
    bool IsLocatable(std::size_t row) const;
    Variant ReadDeferred(std::size_t row, std::size_t column) const;
    void DeferRow(std::size_t row);
    void LoadAllDeferred();
    // Forward-only: the rows come one at a time from a stream, and only the current one is held.
    bool IsStreaming() const { return m_stream != nullptr; }
    void FetchStreamRow();
    void RequireNotStreaming() const;

    bool m_open = false;
    detail::ResultTable m_data;
    ConnectionPtr m_connection;
    std::string m_baseTable;
    long m_cursorType = adOpenStatic;
    long m_lockType = adLockOptimistic;
    long m_cursorLocation = adUseServer;
    bool m_detachedCopy = false;
    std::unique_ptr<detail::RowStream> m_stream;
    bool m_streamEnd = false;
    bool m_streamMoved = false; // a row after the first has been reached

    long m_position = 0; // index among the visible rows; -1 before the first, VisibleCount() after the last
    std::string m_filter;
    bool m_filtered = false;
    std::vector<std::size_t> m_visible;

    long m_editMode = adEditNone;
    std::vector<Variant> m_editValues;
    std::vector<bool> m_changed;
    std::vector<bool> m_chunkStarted;
    std::vector<std::size_t> m_chunkOffset;
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::vector<Variant> m_row;
    std::vector<bool> m_rowKnown;
    std::size_t m_rowOf = kNoRow;

    mutable Error m_lastError;

    friend class Connection;
    friend class Field;
};

} // namespace ado
