/*
 * Reads a whole query result into memory as text, walking the recordset forward once and
 * converting cell by cell. A query without rows gives an empty list, which differs from the
 * nullopt of a failed open.
 */
#include "common/db/RowTexts.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"

#include <algorithm>

std::optional<RowTexts> ReadRowTexts(CDataAccess& db, const std::string& sql) {
    ado::RecordsetPtr recordset = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, recordset)) {
        return std::nullopt;
    }
    RowTexts rows;
    const long fields = recordset->GetFieldCount();
    while (!recordset->IsEOF()) {
        std::vector<std::string> row;
        // A negative field count would become a huge size in the cast, so it is raised to 0 first.
        row.reserve(static_cast<std::size_t>(std::max(0L, fields)));
        for (long f = 0; f < fields; ++f) {
            row.push_back(CFuncString::VariantToString(recordset->GetCollect(f)));
        }
        rows.push_back(std::move(row));
        if (!recordset->MoveNext()) {
            break;
        }
    }
    recordset->Close();
    return rows;
}
