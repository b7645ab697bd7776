#pragma once

#include "platform/ado/Variant.h"

#include <string>
#include <vector>

// What a connection asks of the database behind it. Internal to the stand-in: every call raises Error
// on failure.
namespace ado::detail {

struct ColumnInfo {
    std::string name;
    int type = 0; // field data-type code
    long definedSize = 0;
    bool nullable = true;
    std::string baseTable; // the table and column the value comes from, when known
    std::string baseColumn;
};

// A column named with its type and a value converted to that type.
struct ColumnValue {
    std::string column;
    int type = 0;
    Variant value;
};

// The rows of one result, held whole in memory, row by row.
struct ResultTable {
    bool hasRows = false; // false: the statement yields no result set (an update, a DDL statement)
    std::vector<ColumnInfo> columns;
    std::vector<Variant> cells;
    std::size_t rowCount = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual void Execute(const std::string& sql, long* recordsAffected) = 0;
    virtual ResultTable Query(const std::string& sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    // One new row.
    virtual void Insert(const std::string& table, const std::vector<ColumnValue>& values) = 0;
    // Changes the rows whose where-columns hold the given values (null matches null); returns the count.
    virtual long Update(const std::string& table, const std::vector<ColumnValue>& values,
                        const std::vector<ColumnValue>& where) = 0;
    // The columns that identify a row of the table (its primary key, else a unique index); empty when none.
    virtual std::vector<std::string> KeyColumns(const std::string& table) = 0;

    // Schema rowsets with the OLE DB column names.
    virtual ResultTable Schema(long schema, const std::vector<Variant>& restrictions) = 0;

    // Refuses statements that reach outside the database (attaching files, pragmas, extensions).
    virtual void RestrictToOwnDatabase(bool on) = 0;
};

} // namespace ado::detail
