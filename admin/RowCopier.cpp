/*
 * Copies table rows between two recordsets in two stages. Prepare matches the columns once by name
 * and keeps their indexes; Fill then uses them for each row, reading whichever row the source
 * stands on. The caller moves the source and finishes or cancels the new row. Failures while
 * filling go through Fail, which adds the table and the key of the source row.
 */
#include "admin/RowCopier.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "platform/ado/core/Error.h"

namespace admin {
namespace {

constexpr const char* kCausePrefix = "错误原因：";
constexpr const char* kMissingColumn = "目标数据库没有字段 ";
constexpr const char* kUnsafeColumn = "字段名不是有效的标识符：";
constexpr const char* kEmptyDate = "2000-01-01";

// Changes only a to z, so the result does not depend on the locale and all other bytes stay as
// they are.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The value an empty text stands for in a column of the type.
const char* EmptyValueOf(int type) {
    switch (type) {
    case ado::adInteger:
    case ado::adDouble:
    case ado::adNumeric:
    case ado::adVarNumeric:
        return "0";
    case ado::adDate:
    case ado::adDBTimeStamp:
        return kEmptyDate;
    default:
        return "";
    }
}

// Expects the name already upper-cased, since only the field's name is converted here; -1 means no
// such column.
long IndexOf(const ado::RecordsetPtr& rs, const std::string& upperName) {
    const long count = rs->GetFieldCount();
    for (long i = 0; i < count; ++i) {
        if (Upper(rs->GetField(i).GetName()) == upperName) {
            return i;
        }
    }
    return -1;
}

} // namespace

std::string CauseText(const ado::Error& error) {
    return kCausePrefix + CAdoDatabase::ErrorCause(error);
}

const char* KeyColumnOf(const std::string& table) {
    return Upper(table) == "AD02" ? "WID" : "ID";
}

std::string RowError(const std::string& cause, const std::string& table, const std::string& keyColumn,
                     const std::string& key) {
    return cause + "\r\n数据表：" + table + "，" + keyColumn + "：" + key;
}

// Both recordsets are kept for Fill and Key. After false the column list may be half filled, so
// Fill must not follow. Destination columns that the source lacks are not matched and Fill never
// writes them.
bool RowCopier::Prepare(const std::string& table, const ado::RecordsetPtr& source, const ado::RecordsetPtr& destination,
                        std::string& error) {
    m_table = Upper(table);
    m_source = source;
    m_destination = destination;
    m_columns.clear();
    // Reset because a copier can be prepared again for another table, whose key may stand
    // elsewhere or be missing.
    m_keyColumn = -1;
    const bool hasDocuments = m_table == "AD02" || m_table == "AD03";
    const long count = source->GetFieldCount();
    for (long i = 0; i < count; ++i) {
        ado::Field field = source->GetField(i);
        const std::string name = Upper(field.GetName());
        if (!IsSqlIdentifier(name)) {
            error = kCausePrefix + std::string(kUnsafeColumn) + m_table + "." + name;
            return false;
        }
        const long target = IndexOf(destination, name);
        if (target < 0) {
            error = kCausePrefix + std::string(kMissingColumn) + m_table + "." + name;
            return false;
        }
        // SJ counts as a document only in AD02 and AD03; in AD01 a column of that name would be
        // copied as text.
        m_columns.push_back({i, target, name, field.GetType(), hasDocuments && name == "SJ"});
        if (name == KeyColumnOf(m_table)) {
            m_keyColumn = i;
        }
    }
    return true;
}

std::string RowCopier::Key() const {
    // Reads the source, not the new row, so a message shows the key as it was before any
    // adjustment. Without a key column it is empty.
    return m_keyColumn < 0 ? std::string() : CFuncString::VariantToString(m_source->GetCollect(m_keyColumn));
}

std::string RowCopier::Fail(const std::string& cause) const {
    return RowError(cause, m_table, KeyColumnOf(m_table), Key());
}

// On false the new row is already begun and perhaps partly filled, unless AddNew itself failed.
bool RowCopier::Fill(std::string& error) {
    if (!m_destination->AddNew()) {
        error = Fail(CauseText(m_destination->GetLastError()));
        return false;
    }
    for (const Column& column : m_columns) {
        if (column.blob) {
            // The document is moved in one piece; an empty one is not written.
            ado::Field from = m_source->GetField(column.source);
            const long size = from.GetActualSize();
            if (size < 0) {
                error = Fail(CauseText(m_source->GetLastError()));
                return false;
            }
            if (size == 0) {
                continue;
            }
            const ado::Variant bytes = from.GetChunk(size);
            // The size was above zero, so a null chunk means that the read failed, not that the
            // document is empty.
            if (bytes.IsNull()) {
                error = Fail(CauseText(m_source->GetLastError()));
                return false;
            }
            if (bytes.GetKind() == ado::Variant::Kind::Bytes &&
                !m_destination->GetField(column.destination).AppendChunk(bytes)) {
                error = Fail(CauseText(m_destination->GetLastError()));
                return false;
            }
            continue;
        }
        // A value that cannot be turned into text fails the row as a type mismatch instead of
        // being written altered.
        bool converted = true;
        std::string text = CFuncString::VariantToString(m_source->GetCollect(column.source), &converted);
        if (!converted) {
            error = Fail(CauseText(ado::Error(ado::kErrTypeMismatch, ado::SystemMessageOf(ado::kErrTypeMismatch))));
            return false;
        }
        // Runs before the empty test, so an adjustment may clear a value: an integer column
        // cleared here is written as "0". Documents never reach it.
        if (m_adjust) {
            m_adjust(column.name, text);
        }
        if (text.empty()) {
            // The type is that of the source's field, so an empty date there becomes "2000-01-01"
            // and an empty text stays empty.
            text = EmptyValueOf(column.type);
        }
        if (!m_destination->PutCollect(column.destination, ado::Variant(text))) {
            error = Fail(CauseText(m_destination->GetLastError()));
            return false;
        }
    }
    return true;
}

} // namespace admin
