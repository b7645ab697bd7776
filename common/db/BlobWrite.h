#pragma once

#include "common/db/RecordRows.h"
#include "common/db/RequestFields.h"

#include <optional>
#include <string>
#include <vector>

class CAdoDatabase;
namespace ui {
class WorkMonitor;
}

// The one way a blob request reaches a database of its own, whichever road it came by: a template's row, an
// archive record with its pictures and attachments and the marks it sets, or either of them sent by a client
// to the data service. Its statements run first (the delete of the row it replaces among them), then its rows
// are added, each to the empty row set of its table; all of it is kept or none.

// One row to add: the query that opens the empty row set of its table ("select * from T where 1=0"), the
// column that takes the row's bytes, and the row. A row without bytes leaves its blob column without a value.
struct BlobRow {
    std::string strRowQuery;
    std::string strBlobColumn;
    StoredRow row;
};

struct BlobWrite {
    std::vector<std::string> arrStatements;
    std::vector<BlobRow> arrRows;
};

// Why a row could not be added when its table lacks a column it names.
inline constexpr const char* kUnknownColumn = "列名不正确";

// Applies the request in one transaction: inside a transaction the caller began, the caller commits or rolls
// back. The cause of the failure (the database's description), or nothing when all of it was kept. The
// monitor, when given, hears of every statement and every row.
std::optional<std::string> ApplyBlobWrite(CAdoDatabase& db, const BlobWrite& write, ui::WorkMonitor* monitor = nullptr);

// The request of a blob store as the data channel carries it: its statement (none when empty) and its one row,
// which takes the bytes when there are any.
BlobWrite BlobWriteOf(const BlobRequest& request, const std::vector<std::uint8_t>* bytes);

// The record's WID among the values of its row; nothing when it has none.
const std::string* RecordId(const RecordRows& rows);

// What an archive record writes: the delete of its old AD02 row by WID, its statements, its AD02 row and its
// files' AD03 rows. Nothing for a record without its WID.
std::optional<BlobWrite> RecordWrite(const RecordRows& rows);
