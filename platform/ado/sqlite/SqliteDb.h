#pragma once

#include "platform/ado/core/Error.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace ado::sqlite {

// A prepared statement, finalised with its owner.
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The open SQLite handle of one connection and the few calls the backend makes on it. Failures raise
// Error with the database's message.
class SqliteDb {
public:
    explicit SqliteDb(sqlite3* db) : m_db(db) {}
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* Handle() const { return m_db; }

    // Prepares exactly one statement; text after it (other than blanks, comments and ";") is refused.
    Statement Prepare(const std::string& sql);
    // Runs one statement of our own to its end.
    void Exec(const std::string& sql);
    // Rows of an internal query as texts (null as empty).
    std::vector<std::vector<std::string>> Rows(const std::string& sql);

    // Raises the error of the last failed call, with the code that suits the result code.
    [[noreturn]] void RaiseLast(int rc) const { RaiseLastOf(m_db, rc); }
    [[noreturn]] static void RaiseLastOf(sqlite3* db, int rc);

private:
    sqlite3* m_db;
};

} // namespace ado::sqlite
