#include "platform/ado/sqlite/SqliteDb.h"

#include "platform/ado/sql/SqlLexer.h"

namespace ado::sqlite {

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(m_db);
}

Statement SqliteDb::Prepare(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    Statement stmt(raw);
    if (rc != SQLITE_OK) {
        RaiseLast(rc);
    }
    if (tail != nullptr) {
        for (const sql::Token& t : sql::Lex(tail)) {
            if (!t.Is(sql::Token::Kind::Blank) && !t.IsSymbol(";")) {
                Raise(kErrInCommand, "在 SQL 语句结尾之后找到字符。");
            }
        }
    }
    if (!stmt) {
        Raise(kErrInCommand, "无效的 SQL 语句；期待 'DELETE'、'INSERT'、'PROCEDURE'、'SELECT'、或 'UPDATE'。");
    }
    return stmt;
}

void SqliteDb::Exec(const std::string& sql) {
    Statement stmt = Prepare(sql);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        RaiseLast(rc);
    }
}

std::vector<std::vector<std::string>> SqliteDb::Rows(const std::string& sql) {
    Statement stmt = Prepare(sql);
    std::vector<std::vector<std::string>> rows;
    int rc;
    const int n = sqlite3_column_count(stmt.get());
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < n; ++i) {
            const unsigned char* t = sqlite3_column_text(stmt.get(), i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        RaiseLast(rc);
    }
    return rows;
}

void SqliteDb::RaiseLastOf(sqlite3* db, int rc) {
    const int primary = rc & 0xFF;
    HResult code = kErrFail;
    if (primary == SQLITE_ERROR) {
        code = kErrInCommand;
    } else if (primary == SQLITE_CONSTRAINT) {
        code = kErrIntegrity;
    } else if (primary == SQLITE_MISMATCH) {
        code = kErrTypeMismatch;
    }
    const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    Raise(code, msg != nullptr ? msg : "");
}

} // namespace ado::sqlite
