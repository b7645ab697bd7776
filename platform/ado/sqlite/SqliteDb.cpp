/*
 * Wraps one SQLite handle, which it owns and closes. Prepare compiles a single statement; Exec and
 * Rows build on it and step the statement until SQLite reports the end. A result code that means
 * failure goes through RaiseLast to RaiseLastOf, which turns it into an error code and a message.
 */
#include "platform/ado/sqlite/SqliteDb.h"

#include "platform/ado/sql/SqlLexer.h"

namespace ado::sqlite {

SqliteDb::~SqliteDb() {
    // sqlite3_close_v2 puts off freeing the handle while statements on it are not yet finalised,
    // so a Statement may outlive this object.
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
        // SQLite compiles the first statement and points tail behind it: "SELECT 1; SELECT 2"
        // leaves " SELECT 2", which is refused here.
        for (const sql::Token& t : sql::Lex(tail)) {
            if (!t.Is(sql::Token::Kind::Blank) && !t.IsSymbol(";")) {
                Raise(kErrInCommand, "在 SQL 语句结尾之后找到字符。");
            }
        }
    }
    // SQLite reports success with a null statement when the text holds nothing to run, such as an
    // empty string or a lone comment.
    if (!stmt) {
        Raise(kErrInCommand, "无效的 SQL 语句；期待 'DELETE'、'INSERT'、'PROCEDURE'、'SELECT'、或 'UPDATE'。");
    }
    return stmt;
}

void SqliteDb::Exec(const std::string& sql) {
    Statement stmt = Prepare(sql);
    int rc;
    // Rows the statement yields are passed over; stepping on to the end is what completes it.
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

namespace {

// A failure of the file rather than of the statement, in the words the system uses: SQLite's own texts
// are English and speak of its internals. Null for the failures of a statement.
const char* FileFailureText(int primary) {
    switch (primary) {
    case SQLITE_READONLY:
        return "数据库文件是只读的，不能写入（请检查数据库文件及其所在文件夹的写权限，或磁盘是否只读）。";
    case SQLITE_FULL:
        return "磁盘空间已满，数据没有写入。";
    case SQLITE_IOERR:
        return "读写数据库文件时发生磁盘错误，数据没有写入。";
    case SQLITE_CANTOPEN:
        return "不能打开或创建数据库文件（请检查数据库文件及其所在文件夹的写权限）。";
    case SQLITE_PERM:
        return "没有访问数据库文件的权限。";
    case SQLITE_BUSY:
        return "文件已在使用中。";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "数据库文件已损坏。";
    case SQLITE_NOMEM:
        return "内存不足。";
    default:
        return nullptr;
    }
}

} // namespace

void SqliteDb::RaiseLastOf(sqlite3* db, int rc) {
    // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xFF gives 10, SQLITE_IOERR.
    const int primary = rc & 0xFF;
    HResult code = kErrFail;
    if (primary == SQLITE_ERROR) {
        code = kErrInCommand;
    } else if (primary == SQLITE_CONSTRAINT) {
        code = kErrIntegrity;
    } else if (primary == SQLITE_MISMATCH) {
        code = kErrTypeMismatch;
    } else if (primary == SQLITE_INTERRUPT) {
        Raise(kErrTimeout, "查询超时已过期");
    } else if (primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG) {
        // Past the memory SQLite may take, or a value past the longest allowed.
        Raise(kErrOutOfMemory, "内存不足。");
    }
    if (const char* text = FileFailureText(primary)) {
        Raise(code, text);
    }
    // sqlite3_errmsg tells of the latest call on the handle, so no other call may come between the
    // failure and this one. Without a handle the general text of the code serves.
    const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    Raise(code, msg != nullptr ? msg : "");
}

} // namespace ado::sqlite
