#include "platform/ado/Recordset.h"

#include "platform/ado/DataTypes.h"
#include "platform/ado/RecordsetImage.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/Collations.h"

#include <algorithm>

namespace ado {
namespace {

struct Criterion {
    long column = -1;
    std::string op;
    Variant value;
};

bool Compare(const Variant& cell, const std::string& op, const Variant& value) {
    int c = 0;
    if (cell.IsNull() || value.IsNull()) {
        const bool bothNull = cell.IsNull() && value.IsNull();
        return op == "=" ? bothNull : (op == "<>" ? !bothNull : false);
    }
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

std::size_t Recordset::VisibleCount() const {
    return m_filtered ? m_visible.size() : m_data.rowCount;
}

std::size_t Recordset::RowAt(std::size_t position) const {
    return m_filtered ? m_visible[position] : position;
}

void Recordset::RequireCurrent() const {
    RequireOpen();
    if (m_editMode == adEditAdd) {
        return;
    }
    if (m_position < 0 || static_cast<std::size_t>(m_position) >= VisibleCount()) {
        RaiseCode(kErrNoCurrentRecord);
    }
}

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

const Variant& Recordset::ValueAt(long index) const {
    RequireIndex(index);
    RequireCurrent();
    if (m_editMode != adEditNone) {
        return m_editValues[static_cast<std::size_t>(index)];
    }
    return m_data
        .cells[RowAt(static_cast<std::size_t>(m_position)) * m_data.columns.size() + static_cast<std::size_t>(index)];
}

void Recordset::Attach(detail::ResultTable table, ConnectionPtr connection, std::string baseTable, long cursorType,
                       long lockType) {
    m_data = std::move(table);
    m_open = m_data.hasRows;
    m_connection = std::move(connection);
    m_baseTable = std::move(baseTable);
    m_cursorType = cursorType;
    m_lockType = lockType;
    m_detachedCopy = false;
    m_filter.clear();
    m_filtered = false;
    m_visible.clear();
    m_editMode = adEditNone;
    m_position = 0;
    ResetChunks();
}

void Recordset::ResetChunks() {
    m_chunkOffset.assign(m_data.columns.size(), 0);
    m_chunkStarted.assign(m_data.columns.size(), false);
}

bool Recordset::Open(const std::string& source, const ConnectionPtr& connection, long cursorType, long lockType,
                     long options) {
    return Guard([&] {
        if (m_open) {
            RaiseCode(kErrObjectOpen);
        }
        if (!connection || !connection->m_backend) {
            RaiseCode(kErrInvalidConnection);
        }
        std::string statement = source;
        const sql::Tokens sig = sql::Significant(sql::Lex(source));
        if (options == adCmdTable || (options == adCmdUnknown && sig.size() == 1)) {
            statement = "SELECT * FROM " + source;
        }
        detail::ResultTable table = connection->m_backend->Query(statement);
        std::string base = sql::SingleSourceTable(sql::Significant(sql::Lex(statement)));
        if (base.empty() && !table.columns.empty()) {
            // A join or an expression list may still come from one table only.
            base = table.columns[0].baseTable;
            for (const detail::ColumnInfo& c : table.columns) {
                if (!sql::EqualsNoCase(c.baseTable, base)) {
                    base.clear();
                    break;
                }
            }
        }
        Attach(std::move(table), connection, base, cursorType, lockType);
    });
}

bool Recordset::Close() {
    return Guard([&] {
        RequireOpen();
        m_open = false;
        m_data = detail::ResultTable();
        m_connection.reset();
        m_editMode = adEditNone;
        m_editValues.clear();
        m_visible.clear();
        m_filtered = false;
        m_filter.clear();
    });
}

bool Recordset::IsEOF() const {
    bool eof = true;
    Guard([&] {
        RequireOpen();
        eof = m_position >= static_cast<long>(VisibleCount());
    });
    return eof;
}

bool Recordset::IsBOF() const {
    bool bof = true;
    Guard([&] {
        RequireOpen();
        bof = m_position < 0 || VisibleCount() == 0;
    });
    return bof;
}

void Recordset::MoveTo(long position) {
    RequireOpen();
    if (m_editMode != adEditNone) {
        // Moving away writes the row being edited, as the desktop's recordsets do.
        FinishEdit();
    }
    const long count = static_cast<long>(VisibleCount());
    m_position = std::clamp(position, -1L, count);
    ResetChunks();
}

bool Recordset::MoveFirst() {
    return Guard([&] {
        RequireOpen();
        if (m_cursorType == adOpenForwardOnly && m_position > 0) {
            RaiseCode(kErrFeatureNotAvailable);
        }
        MoveTo(0);
    });
}

bool Recordset::MoveLast() {
    return Guard([&] {
        RequireOpen();
        MoveTo(static_cast<long>(VisibleCount()) - 1);
        if (VisibleCount() == 0) {
            m_position = 0;
        }
    });
}

bool Recordset::MoveNext() {
    return Guard([&] {
        RequireOpen();
        if (m_editMode == adEditNone && m_position >= static_cast<long>(VisibleCount())) {
            RaiseCode(kErrNoCurrentRecord);
        }
        MoveTo(m_position + 1);
    });
}

bool Recordset::MovePrevious() {
    return Guard([&] {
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
    Guard([&] {
        RequireOpen();
        count = m_cursorType == adOpenForwardOnly ? -1 : static_cast<long>(VisibleCount());
    });
    return count;
}

long Recordset::GetFieldCount() const {
    long count = 0;
    Guard([&] {
        RequireOpen();
        count = static_cast<long>(m_data.columns.size());
    });
    return count;
}

Field Recordset::GetField(long index) {
    Guard([&] { RequireIndex(index); });
    return Field(this, index);
}

Field Recordset::GetField(std::string_view name) {
    long index = -1;
    Guard([&] {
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
    Guard([&] { v = ValueAt(index); });
    return v;
}

Variant Recordset::GetCollect(std::string_view name) {
    Variant v;
    Guard([&] {
        RequireOpen();
        v = ValueAt(IndexOf(name));
    });
    return v;
}

void Recordset::StartEdit() {
    if (IsReadOnly()) {
        RaiseCode(kErrFeatureNotAvailable);
    }
    const std::size_t width = m_data.columns.size();
    const std::size_t row = RowAt(static_cast<std::size_t>(m_position));
    m_editValues.assign(m_data.cells.begin() + static_cast<long>(row * width),
                        m_data.cells.begin() + static_cast<long>((row + 1) * width));
    m_changed.assign(width, false);
    m_chunkStarted.assign(width, false);
    m_editMode = adEditInProgress;
}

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
    return Guard([&] { Put(index, value); });
}

bool Recordset::PutCollect(std::string_view name, const Variant& value) {
    return Guard([&] {
        RequireOpen();
        Put(IndexOf(name), value);
    });
}

bool Recordset::IsReadOnly() const {
    return m_detachedCopy || m_lockType == adLockReadOnly || m_baseTable.empty() || !m_connection;
}

bool Recordset::AddNew() {
    return Guard([&] {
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

void Recordset::FinishEdit() {
    if (!m_connection || !m_connection->m_backend) {
        RaiseCode(kErrInvalidConnection);
    }
    detail::Backend& backend = *m_connection->m_backend;
    auto targetColumn = [&](std::size_t i) {
        const detail::ColumnInfo& c = m_data.columns[i];
        return c.baseColumn.empty() ? c.name : c.baseColumn;
    };
    auto belongs = [&](std::size_t i) {
        const detail::ColumnInfo& c = m_data.columns[i];
        return c.baseTable.empty() || sql::EqualsNoCase(c.baseTable, m_baseTable);
    };
    std::vector<detail::ColumnValue> values;
    for (std::size_t i = 0; i < m_data.columns.size(); ++i) {
        if (m_changed[i] && belongs(i)) {
            values.push_back({targetColumn(i), m_data.columns[i].type, m_editValues[i]});
        }
    }
    const std::size_t width = m_data.columns.size();
    if (m_editMode == adEditAdd) {
        backend.Insert(m_baseTable, values);
        m_data.cells.insert(m_data.cells.end(), m_editValues.begin(), m_editValues.end());
        const std::size_t row = m_data.rowCount++;
        if (m_filtered) {
            m_visible.push_back(row);
        }
        m_position = static_cast<long>(VisibleCount()) - 1;
    } else if (m_editMode == adEditInProgress) {
        const std::size_t row = RowAt(static_cast<std::size_t>(m_position));
        if (!values.empty()) {
            // The row is found again by its key, or by all its short values when the table has none.
            std::vector<detail::ColumnValue> where;
            for (const std::string& key : backend.KeyColumns(m_baseTable)) {
                for (std::size_t i = 0; i < width; ++i) {
                    if (belongs(i) && sql::EqualsNoCase(targetColumn(i), key)) {
                        where.push_back({key, m_data.columns[i].type, m_data.cells[row * width + i]});
                    }
                }
            }
            if (where.empty()) {
                for (std::size_t i = 0; i < width; ++i) {
                    const int type = m_data.columns[i].type;
                    if (belongs(i) && !IsBinaryType(type) && type != adLongVarWChar && type != adLongVarChar) {
                        where.push_back({targetColumn(i), type, m_data.cells[row * width + i]});
                    }
                }
            }
            if (backend.Update(m_baseTable, values, where) == 0) {
                Raise(kErrFail, "找不到要更新的行。一些值可能已在最后一次读取后被更改。");
            }
        }
        std::copy(m_editValues.begin(), m_editValues.end(), m_data.cells.begin() + static_cast<long>(row * width));
    }
    m_editMode = adEditNone;
    m_editValues.clear();
    ResetChunks();
}

bool Recordset::Update() {
    return Guard([&] {
        RequireOpen();
        if (m_editMode == adEditNone) {
            return;
        }
        FinishEdit();
    });
}

bool Recordset::CancelUpdate() {
    return Guard([&] {
        RequireOpen();
        if (m_editMode == adEditAdd) {
            m_position = std::min<long>(m_position, static_cast<long>(VisibleCount()));
        }
        m_editMode = adEditNone;
        m_editValues.clear();
        ResetChunks();
    });
}

bool Recordset::SetFilter(const std::string& criteria) {
    return Guard([&] {
        RequireOpen();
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
                c.value = Variant(*Variant(v.text).ToDouble());
            } else if (v.IsWord("NULL")) {
                c.value = Variant();
            } else {
                RaiseCode(kErrDataFormat);
            }
            conditions.push_back(std::move(c));
            i += 3;
            if (i < sig.size()) {
                if (!sig[i].IsWord("AND") || i + 1 >= sig.size()) {
                    RaiseCode(kErrDataFormat);
                }
                ++i;
            }
        }
        std::vector<std::size_t> visible;
        const std::size_t width = m_data.columns.size();
        for (std::size_t row = 0; row < m_data.rowCount; ++row) {
            bool keep = true;
            for (const Criterion& c : conditions) {
                keep = keep && Compare(m_data.cells[row * width + static_cast<std::size_t>(c.column)], c.op, c.value);
            }
            if (keep) {
                visible.push_back(row);
            }
        }
        m_filter = criteria;
        m_visible = std::move(visible);
        m_filtered = true;
        m_position = 0;
        ResetChunks();
    });
}

bool Recordset::Save(Bytes& out) {
    return Guard([&] {
        RequireOpen();
        std::vector<std::size_t> rows(VisibleCount());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i] = RowAt(i);
        }
        out = detail::SaveImage(m_data, rows);
    });
}

bool Recordset::Load(const std::uint8_t* data, std::size_t size) {
    return Guard([&] {
        if (m_open) {
            RaiseCode(kErrObjectOpen);
        }
        detail::ResultTable table = detail::LoadImage(data, size);
        Attach(std::move(table), nullptr, std::string(), adOpenStatic, adLockReadOnly);
        m_detachedCopy = true;
    });
}

bool Recordset::SetActiveConnection(const ConnectionPtr& connection) {
    return Guard([&] {
        if (connection && !connection->m_backend) {
            RaiseCode(kErrInvalidConnection);
        }
        m_connection = connection;
    });
}

} // namespace ado
