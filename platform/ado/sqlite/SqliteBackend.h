#pragma once

#include "platform/ado/core/TableUseSeam.h"

#include "platform/ado/core/Backend.h"
#include "platform/ado/sqlite/JetStatement.h"
#include "platform/ado/sqlite/SqliteDb.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ado::sqlite {

// The Access database kinds on an SQLite file, with Access's behaviour: statements of the Access
// dialect, its column types and comparisons, its DDL forms and exclusive opening.
class SqliteBackend : public detail::Backend {
public:
    // Opens an existing database file; exclusive keeps every other connection out until Close, or with
    // withinProcess every connection of other programs (those of this process share it, in WAL mode), or with
    // readersBeside every connection of other programs (those of this process read beside it, the file in the
    // rollback journal).
    static std::unique_ptr<SqliteBackend> Open(const std::string& path, bool exclusive, bool withinProcess = false,
                                               bool readersBeside = false);
    ~SqliteBackend() override;
    // Makes a new, empty database file; refuses a path where a file already is.
    static void CreateFile(const std::string& path);
    // The most memory SQLite takes in this process, all connections together (0: no limit); past it a
    // statement fails with kErrOutOfMemory.
    static void LimitHeap(std::size_t bytes);

    void Execute(const std::string& sql, long* recordsAffected) override;
    detail::ResultTable Query(const std::string& sql) override;
    std::unique_ptr<detail::RowStream> Stream(const std::string& sql) override;
    std::unique_ptr<detail::PreparedRows> Prepare(const std::string& sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    std::int64_t Insert(const std::string& table, const std::vector<detail::ColumnValue>& values) override;
    long Update(const std::string& table, const std::vector<detail::ColumnValue>& values,
                const std::vector<detail::ColumnValue>& where) override;
    long UpdateRow(const std::string& table, const std::vector<detail::ColumnValue>& values,
                   std::int64_t rowId) override;
    long Count(const std::string& table, const std::vector<detail::ColumnValue>& where) override;
    std::vector<std::string> KeyColumns(const std::string& table) override;
    Variant ReadDeferred(const detail::ResultTable& table, std::size_t row, std::size_t column) override;
    detail::ResultTable Schema(long schema, const std::vector<Variant>& restrictions) override;
    void RestrictToOwnDatabase(bool on) override;
    // Tables and indexes of earlier builds named collations of ours in their definitions; they are
    // rebuilt with the built-in ones, so any SQLite tool can check and change the file.
    void UpgradeFileFormat() override;
    void SetTablePolicy(TablePolicy policy) override;
    void EmptyLog() override;
    void CopyLog() override;
    std::uint64_t LogBytes() const override;

protected:
    void DeadlineChanged() override;
    void InterruptNow() override;
    void ResultLimitChanged() override;

private:
    // Asked by SQLite every few thousand steps of a statement: non-zero stops it.
    static int CheckDeadline(void* self);
    explicit SqliteBackend(sqlite3* db);

    static int Authorize(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    // Whether the table seam lets the program's statement use the table.
    int AuthorizeUse(int action, const char* table) const;
    // Asks the table seam, when one lives, while the statements are prepared.
    void WatchTableUse();
    // The database file's path, as the table seam is told it.
    std::string_view FilePath() const;

    // ALTER TABLE forms that SQLite lacks.
    void RunAlter(const AlterTable& alter);
    void AddColumn(const AlterTable& alter);
    void AddConstraint(const AlterTable& alter);
    void AlterColumn(const AlterTable& alter);
    void DropColumn(const AlterTable& alter);
    void DropConstraint(const AlterTable& alter);
    // Rebuilds a table under a changed definition, keeping its rows and indexes. The edit receives the
    // texts of the definition's elements (columns and table constraints) and changes them.
    void RebuildTable(const std::string& table, const std::function<void(std::vector<std::string>&)>& edit);

    std::string StoredTableName(const std::string& table);
    std::vector<std::string> TableColumns(const std::string& table);
    struct PrimaryKey {
        std::string name;
        std::vector<std::string> columns;
    };
    PrimaryKey FindPrimaryKey(const std::string& table);

    // Query's steps. The table whose rows the statement reads, when they are of one table: then stmt becomes the
    // statement that reads each row's rowid after its columns; "" when not.
    std::string TakeRowIdForm(const std::string& translated, int columns, Statement& stmt);
    // Marks the binary columns of the rows' own table to be read later (r.deferred); when every column is the
    // table's own, stmt becomes one that reads only the kind of those values: then true.
    bool DeferBlobs(const std::string& translated, const std::string& rowIdTable,
                    const std::vector<detail::ColumnInfo>& columns, detail::ResultTable& r, Statement& stmt);
    // The rows of the statement into r, each counted against the result guard before it is copied.
    void ReadRows(sqlite3_stmt* s, int n, bool identified, bool blobsLeftOut, detail::ResultTable& r);

    void Bind(sqlite3_stmt* stmt, int index, const Variant& value);
    // A prepared statement kept for the next row of the same form (a copy of many rows inserts each
    // with the same statement); reset and unbound after every use.
    sqlite3_stmt* CachedStatement(const std::string& sql);
    long RunChange(const std::string& sql, const std::vector<const Variant*>& parameters);
    // Runs an INSERT whose values are plain literals with one statement prepared for its form, the
    // literals bound in their places (an import writes thousands of rows that differ only in them).
    // False, with nothing done, for a statement of any other form.
    bool ExecuteInsertOfLiterals(const std::string& sql, long* recordsAffected);

    SqliteDb m_db;
    // What a client's statement may do under the policy.
    int AuthorizeTables(int action, const char* a, const char* b) const;
    // Whether a client's statement may give a table the new name it names.
    int AuthorizeNewName() const;
    // Notes what the authorizer needs of a client's statement before it is prepared.
    void BeginStatement(const std::string& statement);
    // Refuses an ALTER TABLE that the policy does not allow (it runs as our own statements).
    void CheckAlterAllowed(const AlterTable& alter) const;

    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 3000;
    static constexpr std::size_t kCachedStatements = 16;
    std::unordered_map<std::string, Statement> m_cache; // finalised before the database closes
    bool m_restricted = false;
    // Opened while a test seam of table use lived (TableUseSeam): its hook is asked while it lives.
    bool m_watched = false;
    TablePolicy m_policy;
    // Set while a statement that changes a table's definition is prepared: SQLite reads its catalogue
    // for it. Cleared at the start of every statement.
    mutable bool m_changingDefinition = false;
    // The name a client's statement gives the table it renames ("" when it renames none): SQLite tells
    // the authorizer only the old name.
    std::string m_renamedTo;
    int m_internal = 0;           // our own statements pass the restriction
    bool m_withinProcess = false; // the file is shared by this process's connections (in WAL mode)
    friend class InternalScope;
};

} // namespace ado::sqlite
