#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/Collations.h"
#include "platform/ado/sqlite/FileHolder.h"
#include "platform/ado/sqlite/InternalScope.h"
#include "platform/ado/sqlite/JetTypes.h"
#include "platform/ado/sqlite/Quoting.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace ado::sqlite {

using detail::ColumnInfo;
using detail::ResultTable;

namespace {

constexpr int kBusyTimeoutMs = 3000;
constexpr int kOpenBusyTimeoutMs = 300;
// What a write-ahead log keeps of its file once it has gone into the database: while readers keep it
// from starting over it grows past this, and when it starts over it is cut back to it.
constexpr long long kLogKeptBytes = 16LL << 20;
constexpr long kExpressionTextWidth = 255;

// A kept statement lets go of its values and is ready again however its run ends.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

Variant ReadCell(sqlite3_stmt* stmt, int i, int type) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (IsDateType(type)) {
            if (std::optional<DateTime> dt = DateTime::Parse(text)) {
                return Variant(*dt);
            }
        }
        return Variant(text);
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
        return Variant(p != nullptr ? Bytes(p, p + n) : Bytes());
    }
    default:
        return Variant();
    }
}

// Binds the value in the statement's place; the value must outlive the statement's steps (it is read in place).
int BindValue(sqlite3_stmt* stmt, int index, const Variant& value) {
    switch (value.GetKind()) {
    case Variant::Kind::Null:
        return sqlite3_bind_null(stmt, index);
    case Variant::Kind::Integer:
        return sqlite3_bind_int64(stmt, index, value.AsInteger());
    case Variant::Kind::Double:
        return sqlite3_bind_double(stmt, index, value.AsDouble());
    case Variant::Kind::Date: {
        const std::string text = value.AsDate().ToText();
        return sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case Variant::Kind::Text:
        return sqlite3_bind_text64(stmt, index, value.AsText().data(), value.AsText().size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    case Variant::Kind::Bytes:
        return sqlite3_bind_blob64(stmt, index, value.AsBytes().data(), value.AsBytes().size(), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

// ReadCell straight into the store, without a value in between.
void PushCell(detail::CellStore& cells, sqlite3_stmt* stmt, int i, int type) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        cells.PushInteger(sqlite3_column_int64(stmt, i));
        return;
    case SQLITE_FLOAT:
        cells.PushDouble(sqlite3_column_double(stmt, i));
        return;
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (IsDateType(type)) {
            cells.PushDateText(text);
        } else {
            cells.PushText(text);
        }
        return;
    }
    case SQLITE_BLOB:
        cells.Push(ReadCell(stmt, i, type));
        return;
    default:
        cells.PushNull();
        return;
    }
}

// The type of a column without a declared type (an expression) from a value it holds; false for a null,
// which tells nothing.
bool TypeOfValue(ColumnInfo& info, Variant::Kind kind) {
    switch (kind) {
    case Variant::Kind::Integer:
        info.type = adInteger;
        info.definedSize = 4;
        return true;
    case Variant::Kind::Double:
        info.type = adDouble;
        info.definedSize = 8;
        return true;
    case Variant::Kind::Bytes:
        info.type = adLongVarBinary;
        info.definedSize = 1073741823;
        return true;
    case Variant::Kind::Null:
        return false;
    default:
        return true;
    }
}

// The type of a column without a declared type from the first value it holds that is not null; text
// when there is none.
void TypeFromValues(ResultTable& r, std::size_t col) {
    ColumnInfo& info = r.columns[col];
    info.type = adVarWChar;
    info.definedSize = kExpressionTextWidth;
    for (std::size_t row = 0; row < r.RowCount(); ++row) {
        if (TypeOfValue(info, r.cells.KindAt(row, col))) {
            return;
        }
    }
}

// The columns of a prepared statement with the types their declarations give; typeFromValues is set for
// the columns that declare none.
std::vector<ColumnInfo> DescribeColumns(sqlite3_stmt* stmt, std::vector<bool>& typeFromValues) {
    std::vector<ColumnInfo> columns;
    typeFromValues.clear();
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = sqlite3_column_name(stmt, i);
        const char* declared = sqlite3_column_decltype(stmt, i);
        const FieldType ft = FieldTypeOfDeclared(declared != nullptr ? declared : "");
        c.type = ft.type;
        c.definedSize = ft.definedSize;
        if (const char* table = sqlite3_column_table_name(stmt, i)) {
            c.baseTable = table;
        }
        if (const char* origin = sqlite3_column_origin_name(stmt, i)) {
            c.baseColumn = origin;
        }
        typeFromValues.push_back(c.type == 0);
        columns.push_back(std::move(c));
    }
    return columns;
}

// The kind of value a cell of the current row holds, without reading it.
Variant::Kind KindOfColumn(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Variant::Kind::Integer;
    case SQLITE_FLOAT:
        return Variant::Kind::Double;
    case SQLITE_TEXT:
        return Variant::Kind::Text;
    case SQLITE_BLOB:
        return Variant::Kind::Bytes;
    default:
        return Variant::Kind::Null;
    }
}

// The bytes a cell of the current row takes once read: its slot, and its text or blob.
std::size_t CellBytes(sqlite3_stmt* stmt, int i) {
    constexpr std::size_t kSlot = 16;
    const int type = sqlite3_column_type(stmt, i);
    return kSlot +
           (type == SQLITE_TEXT || type == SQLITE_BLOB ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)) : 0);
}

// The rows of one statement, stepped as they are asked for. Each row is read, then the statement steps on
// at once: what SQLite held of the row is let go before the caller does anything with its copy.
class SqliteRowStream : public detail::RowStream {
public:
    SqliteRowStream(Statement stmt, sqlite3* db, std::uint64_t source, detail::Backend::ResultGuard guard)
        : m_stmt(std::move(stmt)), m_db(db), m_guard(std::move(guard)) {
        m_source = source;
    }

    // Steps to the first row, so that the columns without a declared type take the type of its values.
    void Start() {
        std::vector<bool> typeFromValues;
        m_columns = DescribeColumns(m_stmt.get(), typeFromValues);
        m_held = Step();
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (!typeFromValues[i]) {
                continue;
            }
            ColumnInfo& info = m_columns[i];
            info.type = adVarWChar;
            info.definedSize = kExpressionTextWidth;
            if (m_held) {
                TypeOfValue(info, KindOfColumn(m_stmt.get(), static_cast<int>(i)));
            }
        }
    }

    bool Next(std::vector<Variant>& row) override {
        if (m_failed) {
            std::rethrow_exception(std::exchange(m_failed, nullptr));
        }
        if (!m_held) {
            return false;
        }
        // Counted before its values are copied: a row past what the guard allows takes no memory.
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            bytes += CellBytes(m_stmt.get(), static_cast<int>(i));
        }
        detail::Backend::CountResult(m_guard, m_bytes, bytes);
        row.resize(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            row[i] = ReadCell(m_stmt.get(), static_cast<int>(i), m_columns[i].type);
        }
        // On to the next row now; a failure there is told when that row is asked for.
        try {
            m_held = !m_done && Step();
        } catch (...) {
            m_held = false;
            m_failed = std::current_exception();
        }
        return true;
    }

private:
    bool Step() {
        const int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW) {
            return true;
        }
        m_done = true;
        if (rc != SQLITE_DONE) {
            SqliteDb::RaiseLastOf(m_db, rc);
        }
        return false;
    }

    Statement m_stmt;
    sqlite3* m_db; // still valid after its connection closed, until the statement is finalised
    detail::Backend::ResultGuard m_guard;
    std::size_t m_bytes = 0;
    bool m_held = false;
    bool m_done = false;
    std::exception_ptr m_failed;
};

// A statement kept prepared: each run resets it and binds the new values, so a read per record costs neither
// the statement's translation nor its preparation; a cell's text or blob is read where SQLite holds it.
class SqlitePreparedRows : public detail::PreparedRows {
public:
    SqlitePreparedRows(Statement stmt, sqlite3* db, std::uint64_t source, detail::Backend::ResultGuard guard)
        : m_stmt(std::move(stmt)), m_db(db), m_guard(std::move(guard)) {
        m_source = source;
        std::vector<bool> typeFromValues;
        m_columns = DescribeColumns(m_stmt.get(), typeFromValues);
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (typeFromValues[i]) {
                m_columns[i].type = adVarWChar;
                m_columns[i].definedSize = kExpressionTextWidth;
            }
        }
    }

    void Run(const std::vector<Variant>& values) override {
        sqlite3_stmt* stmt = m_stmt.get();
        m_done = true;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt)) {
            Raise(kErrInvalidArg, "参数个数与语句不符。");
        }
        // Bound in place: the copies live until the next run.
        m_values = values;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            const int rc = BindValue(stmt, static_cast<int>(i + 1), m_values[i]);
            if (rc != SQLITE_OK) {
                SqliteDb::RaiseLastOf(m_db, rc);
            }
        }
        m_bytes = 0;
        m_done = false;
        m_onRow = false;
    }

    bool Next() override {
        m_onRow = false;
        if (m_done) {
            return false;
        }
        const int rc = sqlite3_step(m_stmt.get());
        if (rc != SQLITE_ROW) {
            m_done = true;
            if (rc != SQLITE_DONE) {
                SqliteDb::RaiseLastOf(m_db, rc);
            }
            return false;
        }
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            bytes += CellBytes(m_stmt.get(), static_cast<int>(i));
        }
        detail::Backend::CountResult(m_guard, m_bytes, bytes);
        m_onRow = true;
        return true;
    }

    void Finish() override {
        sqlite3_reset(m_stmt.get());
        m_done = true;
        m_onRow = false;
    }

    Variant::Kind KindOf(std::size_t column) override { return KindOfColumn(m_stmt.get(), Cell(column)); }

    Variant Value(std::size_t column) override { return ReadCell(m_stmt.get(), Cell(column), m_columns[column].type); }

    std::string_view InPlace(std::size_t column) override {
        sqlite3_stmt* stmt = m_stmt.get();
        const int i = Cell(column);
        const int type = sqlite3_column_type(stmt, i);
        if (type != SQLITE_BLOB && type != SQLITE_TEXT) {
            return {};
        }
        // Asked for as a blob, a text cell gives its bytes as they are, without a conversion.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
        return p != nullptr ? std::string_view(p, n) : std::string_view();
    }

private:
    int Cell(std::size_t column) const {
        if (!m_onRow) {
            RaiseCode(kErrNoCurrentRecord);
        }
        if (column >= m_columns.size()) {
            RaiseCode(kErrItemNotFound);
        }
        return static_cast<int>(column);
    }

    Statement m_stmt;
    sqlite3* m_db; // still valid after its connection closed, until the statement is finalised
    detail::Backend::ResultGuard m_guard;
    std::vector<Variant> m_values;
    std::size_t m_bytes = 0;
    bool m_done = true;
    bool m_onRow = false;
};

} // namespace

SqliteBackend::SqliteBackend(sqlite3* db) : m_db(db) {}

std::unique_ptr<SqliteBackend> SqliteBackend::Open(const std::string& path, bool exclusive, bool withinProcess,
                                                   bool readersBeside) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        Raise(kErrFail, "找不到文件 '" + path + "'。");
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
    }
    sqlite3* raw = nullptr;
    // A connection is used by one thread at a time (Ado.h): SQLite need not lock it on every call. The
    // connections of a process that shares the file among them go through the "unix-excl" file system
    // of SQLite: the process takes the file's lock alone, so every other program (a second service, a
    // desktop program, the sqlite3 shell) is refused while any of them is open, and they coordinate among
    // themselves in memory (the WAL index is kept on the heap, not in a -shm file beside the database).
    const bool processLock = withinProcess || readersBeside;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   processLock ? "unix-excl" : nullptr);
    std::unique_ptr<SqliteBackend> backend(new SqliteBackend(raw));
    if (rc != SQLITE_OK) {
        backend->m_db.RaiseLast(rc);
    }
    sqlite3* db = backend->m_db.Handle();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A file held exclusively elsewhere is refused after a short wait, as Access refuses it; later
    // statements wait a little longer for other writers.
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    if (RegisterJetFunctions(db) != SQLITE_OK) {
        backend->m_db.RaiseLast(SQLITE_ERROR);
    }
    const bool holdsAlone = exclusive && !processLock;
    try {
        if (holdsAlone) {
            backend->m_db.Exec("PRAGMA locking_mode=EXCLUSIVE");
            backend->m_db.Exec("BEGIN EXCLUSIVE");
            backend->m_db.Exec("COMMIT");
            // A service that shared the file and ended without closing it left it in WAL mode: the file
            // alone is whole again once it is back in the rollback journal.
            backend->m_db.Exec("PRAGMA journal_mode=DELETE");
        } else if (withinProcess) {
            // In WAL mode readers go beside the one writer, and each open connection keeps a shared lock on
            // the file: an exclusive opener elsewhere is refused while any of them is open.
            const std::vector<std::vector<std::string>> mode = backend->m_db.Rows("PRAGMA journal_mode=WAL");
            if (mode.empty() || mode[0].empty() || !sql::EqualsNoCase(mode[0][0], "wal")) {
                const std::string holder = FileHolder(path);
                Raise(kErrFail, holder.empty() ? std::string("文件已在使用中。") : "文件已在使用中。使用者：" + holder);
            }
            backend->m_db.Exec("PRAGMA journal_size_limit=" + std::to_string(kLogKeptBytes));
            // The log goes into the file when the process copies it (CopyLog, EmptyLog, the last close), never
            // inside a commit: there the writer's client would wait for the copy of all that the log holds.
            sqlite3_wal_autocheckpoint(db, 0);
        } else if (readersBeside) {
            // The process takes the file's lock alone at its first statement (refused while another program
            // holds the file) and keeps it until its last connection closes. Among its own connections the
            // locks are taken and given back statement by statement, no exclusive locking mode: a reader of
            // another thread reads between the writes, and a commit waits for the read under way.
            backend->m_db.Exec("PRAGMA journal_mode=DELETE");
        }
        backend->m_db.Rows("SELECT count(*) FROM sqlite_master");
        sqlite3_busy_timeout(db, holdsAlone ? 0 : kBusyTimeoutMs);
    } catch (const Error&) {
        const int code = sqlite3_errcode(db) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            const std::string holder = FileHolder(path);
            Raise(kErrFail, holder.empty() ? std::string("文件已在使用中。") : "文件已在使用中。使用者：" + holder);
        }
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
        }
        throw;
    }
    backend->m_withinProcess = withinProcess;
    backend->WatchTableUse();
    return backend;
}

SqliteBackend::~SqliteBackend() {
    if (!m_withinProcess) {
        return;
    }
    // The last connection of the process to close takes the file back to the rollback journal, so that the
    // file alone holds every change (a copy of it is whole); while others are open this fails at once. The
    // service keeps its log short beside any readers, so the copy is a matter of seconds at most.
    m_cache.clear();
    const InternalScope internal(*this);
    sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
    sqlite3_busy_timeout(m_db.Handle(), 0);
    try {
        m_db.Exec("PRAGMA journal_mode=DELETE");
    } catch (const Error&) {
        // another connection of the process still has it
    }
}

void SqliteBackend::CopyLog() {
    if (!m_withinProcess) {
        return;
    }
    const InternalScope internal(*this);
    int logFrames = 0;
    int copied = 0;
    (void)sqlite3_wal_checkpoint_v2(m_db.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
}

std::uint64_t SqliteBackend::LogBytes() const {
    const char* file = sqlite3_db_filename(m_db.Handle(), "main");
    struct stat log {};
    if (file == nullptr || *file == 0 || ::stat((std::string(file) + "-wal").c_str(), &log) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(log.st_size);
}

void SqliteBackend::EmptyLog() {
    if (!m_withinProcess) {
        return;
    }
    const InternalScope internal(*this);
    sqlite3* db = m_db.Handle();
    sqlite3_busy_timeout(db, 0);
    int logFrames = 0;
    int copied = 0;
    // SQLITE_BUSY when another connection came meanwhile: what it did not need is copied all the same.
    (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

namespace {

// Steps of a statement between two looks at the clock: a look costs far less than the steps.
constexpr int kStepsPerDeadlineCheck = 4096;

} // namespace

void SqliteBackend::DeadlineChanged() {
    if (m_deadline) {
        sqlite3_progress_handler(m_db.Handle(), kStepsPerDeadlineCheck, &SqliteBackend::CheckDeadline, this);
    } else {
        sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
    }
}

void SqliteBackend::ResultLimitChanged() {
    // No value longer than the limit is ever made, whatever a statement asks for.
    constexpr std::size_t kMostSqliteAllows = 1000000000;
    const std::size_t limit = m_valueLimit == 0 ? kMostSqliteAllows : std::min(m_valueLimit, kMostSqliteAllows);
    sqlite3_limit(m_db.Handle(), SQLITE_LIMIT_LENGTH, static_cast<int>(limit));
}

void SqliteBackend::LimitHeap(std::size_t bytes) {
    sqlite3_hard_heap_limit64(static_cast<sqlite3_int64>(bytes));
}

void SqliteBackend::InterruptNow() {
    sqlite3_interrupt(m_db.Handle());
}

int SqliteBackend::CheckDeadline(void* self) {
    auto* backend = static_cast<SqliteBackend*>(self);
    if (backend->m_interrupted) {
        return 1;
    }
    if (backend->m_deadline && std::chrono::steady_clock::now() >= *backend->m_deadline) {
        backend->m_stoppedByDeadline = true;
        return 1;
    }
    if (backend->m_progressWatch) {
        backend->m_progressWatch();
    }
    return 0;
}

void SqliteBackend::CreateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Raise(kErrFail, "数据库 '" + path + "' 已存在或无法创建。");
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        db.RaiseLast(rc);
    }
    // An empty SQLite file is a database only once its header page is written.
    db.Exec("PRAGMA user_version=0");
    db.Exec("VACUUM");
}

namespace {

bool StartsWithInsert(const std::string& sql) {
    const std::size_t first = sql.find_first_not_of(" \t\r\n");
    return first != std::string::npos && sql::EqualsNoCase(std::string_view(sql).substr(first, 6), "INSERT");
}

// A literal of an INSERT's values as it is bound in place of its text.
struct Literal {
    bool text = false;
    std::string value; // the text without its quotes, or the digits
};

// Longest run of digits that always fits a 64-bit integer.
constexpr std::size_t kMaxBoundDigits = 18;

// The form of an INSERT of plain values (its literals replaced by marks) and its literals in order;
// nullopt when the statement holds anything whose translation could depend on the values (dates,
// comparisons, a SELECT) or a literal that does not bind exactly as it reads.
std::optional<std::string> InsertForm(const sql::Tokens& tokens, std::vector<Literal>& literals) {
    using Kind = sql::Token::Kind;
    std::string form = "\x01"; // never the text of a statement of ours
    bool first = true;
    for (const sql::Token& t : tokens) {
        switch (t.kind) {
        case Kind::Blank:
            form += ' ';
            continue;
        case Kind::Word:
            if ((first && !t.IsWord("INSERT")) || t.IsWord("SELECT")) {
                return std::nullopt;
            }
            form += t.text;
            break;
        case Kind::Quoted:
            form += t.text;
            break;
        case Kind::Symbol:
            if (t.text != "(" && t.text != ")" && t.text != "," && t.text != "." && t.text != "-" && t.text != "+") {
                return std::nullopt;
            }
            form += t.text;
            break;
        case Kind::String: {
            Literal literal{true, {}};
            bool closed = false;
            for (std::size_t i = 1; i < t.text.size(); ++i) {
                if (t.text[i] != '\'') {
                    literal.value += t.text[i];
                } else if (i + 1 < t.text.size() && t.text[i + 1] == '\'') {
                    literal.value += '\'';
                    ++i;
                } else {
                    closed = i + 1 == t.text.size();
                    break;
                }
            }
            if (!closed) {
                return std::nullopt; // runs to the end of the text
            }
            literals.push_back(std::move(literal));
            form += "?s";
            break;
        }
        case Kind::Number:
            if (t.text.size() > kMaxBoundDigits || t.text.find_first_not_of("0123456789") != std::string::npos) {
                return std::nullopt;
            }
            literals.push_back({false, t.text});
            form += "?n";
            break;
        default:
            return std::nullopt;
        }
        first = false;
    }
    return form;
}

// The literal tokens of a statement, in order.
std::vector<std::string> LiteralTexts(const sql::Tokens& tokens) {
    std::vector<std::string> texts;
    for (const sql::Token& t : tokens) {
        if (t.Is(sql::Token::Kind::String) || t.Is(sql::Token::Kind::Number)) {
            texts.push_back(t.text);
        }
    }
    return texts;
}

} // namespace

bool SqliteBackend::ExecuteInsertOfLiterals(const std::string& sql, long* recordsAffected) {
    if (m_internal > 0 || !StartsWithInsert(sql)) {
        return false;
    }
    const sql::Tokens tokens = sql::Lex(sql);
    std::vector<Literal> literals;
    const std::optional<std::string> form = InsertForm(tokens, literals);
    if (!form) {
        return false;
    }
    auto found = m_cache.find(*form);
    if (found == m_cache.end()) {
        // The translation must keep every literal as written and in its order, so that each can be
        // bound where it stood.
        const sql::Tokens translated = sql::Lex(TranslateStatement(sql));
        if (LiteralTexts(translated) != LiteralTexts(tokens)) {
            return false;
        }
        std::string marked;
        for (const sql::Token& t : translated) {
            marked += t.Is(sql::Token::Kind::String) || t.Is(sql::Token::Kind::Number) ? std::string("?") : t.text;
        }
        Statement stmt;
        try {
            stmt = m_db.Prepare(marked);
        } catch (const Error&) {
            return false; // the statement as written reports its own fault
        }
        if (sqlite3_bind_parameter_count(stmt.get()) != static_cast<int>(literals.size())) {
            return false;
        }
        if (m_cache.size() >= kCachedStatements) {
            m_cache.clear();
        }
        found = m_cache.emplace(*form, std::move(stmt)).first;
    }
    sqlite3_stmt* stmt = found->second.get();
    const StatementReset reset{stmt};
    for (std::size_t i = 0; i < literals.size(); ++i) {
        const Literal& literal = literals[i];
        const int index = static_cast<int>(i + 1);
        const int rc = literal.text ? sqlite3_bind_text64(stmt, index, literal.value.data(), literal.value.size(),
                                                          SQLITE_STATIC, SQLITE_UTF8)
                                    : sqlite3_bind_int64(stmt, index, std::stoll(literal.value));
        if (rc != SQLITE_OK) {
            m_db.RaiseLast(rc);
        }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    if (recordsAffected != nullptr) {
        *recordsAffected = sqlite3_changes(m_db.Handle());
    }
    return true;
}

void SqliteBackend::Execute(const std::string& sql, long* recordsAffected) {
    BeginStatement(sql);
    if (ExecuteInsertOfLiterals(sql, recordsAffected)) {
        return;
    }
    const AlterTable alter = ParseAlterTable(sql);
    if (alter.op == AlterTable::Op::Invalid) {
        Raise(kErrInCommand, kAlterSyntaxError);
    }
    if (alter.op != AlterTable::Op::None) {
        CheckAlterAllowed(alter);
        RunAlter(alter);
        if (recordsAffected != nullptr) {
            *recordsAffected = 0;
        }
        return;
    }
    Statement stmt = m_db.Prepare(TranslateStatement(sql));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    if (recordsAffected != nullptr) {
        *recordsAffected = sqlite3_stmt_readonly(stmt.get()) ? 0 : sqlite3_changes(m_db.Handle());
    }
}

ResultTable SqliteBackend::Query(const std::string& sql) {
    BeginStatement(sql);
    ResultTable r;
    if (ParseAlterTable(sql).op != AlterTable::Op::None) {
        Execute(sql, nullptr);
        return r;
    }
    const std::string translated = TranslateStatement(sql);
    Statement stmt = m_db.Prepare(translated);
    const int n = sqlite3_column_count(stmt.get());
    if (n == 0) {
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            m_db.RaiseLast(rc);
        }
        return r;
    }
    r.hasRows = true;
    std::vector<bool> typeFromValues;
    std::vector<ColumnInfo> columns = DescribeColumns(stmt.get(), typeFromValues);
    // Rows of one table carry their rowid, hidden: it finds the row again for an update and for a blob
    // that stays in the file until it is asked for.
    std::string rowIdTable;
    const std::string withRowId = WithRowIdColumn(translated);
    if (!withRowId.empty()) {
        try {
            Statement candidate = m_db.Prepare(withRowId);
            const char* table = sqlite3_column_table_name(candidate.get(), n);
            if (sqlite3_column_count(candidate.get()) == n + 1 && table != nullptr) {
                rowIdTable = table;
                stmt = std::move(candidate);
            }
        } catch (const Error&) {
            // a view or a form the rowid does not suit: the rows go without it
        }
    }
    const bool identified = !rowIdTable.empty();
    bool deferring = false;
    bool blobsLeftOut = false;
    if (identified) {
        std::vector<bool> deferrable(columns.size(), false);
        bool plainColumns = true; // every column is a column of the table itself
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ColumnInfo& c = columns[i];
            const bool own = c.baseTable == rowIdTable && !c.baseColumn.empty();
            deferrable[i] = own && IsBinaryType(c.type);
            deferring = deferring || deferrable[i];
            plainColumns = plainColumns && own;
        }
        if (deferring) {
            r.deferred.source = Serial();
            r.deferred.table = rowIdTable;
            r.deferred.columns = deferrable;
            if (plainColumns) {
                // The blobs stay out of the statement itself (only their kind is read): a sort would
                // otherwise carry every one of them through memory at once.
                std::string list;
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const std::string source = QuoteName(columns[i].baseColumn);
                    list += (i == 0 ? "" : ",") + (deferrable[i] ? "typeof(" + source + ")" : source) + " AS " +
                            QuoteName(columns[i].name);
                }
                try {
                    Statement light =
                        m_db.Prepare("SELECT " + list + ", _rowid_ " + FromClauseOfSingleRowSelect(translated));
                    if (sqlite3_column_count(light.get()) == n + 1) {
                        stmt = std::move(light);
                        blobsLeftOut = true;
                    }
                } catch (const Error&) {
                    // the blobs then pass through the rows as they come
                }
            }
        }
    }
    r.SetColumns(std::move(columns));
    sqlite3_stmt* s = stmt.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // Counted before its values are copied: a row past what the guard allows takes no memory.
        std::size_t rowBytes = 0;
        for (int i = 0; i < n; ++i) {
            rowBytes += CellBytes(s, i);
        }
        CountResult(m_resultGuard, r.bytes, rowBytes);
        for (int i = 0; i < n; ++i) {
            const auto column = static_cast<std::size_t>(i);
            if (deferring && r.deferred.columns[column]) {
                // Left in the file: any value but null (a blob, or whatever else the column holds).
                const bool pending =
                    blobsLeftOut ? std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, i))) != "null"
                                 : sqlite3_column_type(s, i) == SQLITE_BLOB;
                if (pending || blobsLeftOut) {
                    r.cells.PushNull();
                    r.deferred.pending.push_back(pending);
                    continue;
                }
            }
            PushCell(r.cells, s, i, r.columns[column].type);
            if (deferring) {
                r.deferred.pending.push_back(false);
            }
        }
        if (identified) {
            r.rowIds.push_back(sqlite3_column_int64(s, n));
        }
    }
    r.rowIdentity = identified;
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    for (std::size_t i = 0; i < typeFromValues.size(); ++i) {
        if (typeFromValues[i]) {
            TypeFromValues(r, i);
        }
    }
    return r;
}

std::unique_ptr<detail::RowStream> SqliteBackend::Stream(const std::string& sql) {
    BeginStatement(sql);
    if (ParseAlterTable(sql).op != AlterTable::Op::None) {
        Execute(sql, nullptr);
        return nullptr;
    }
    Statement stmt = m_db.Prepare(TranslateStatement(sql));
    if (sqlite3_column_count(stmt.get()) == 0) {
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            m_db.RaiseLast(rc);
        }
        return nullptr;
    }
    auto stream = std::make_unique<SqliteRowStream>(std::move(stmt), m_db.Handle(), Serial(), m_resultGuard);
    stream->Start();
    return stream;
}

std::unique_ptr<detail::PreparedRows> SqliteBackend::Prepare(const std::string& sql) {
    BeginStatement(sql);
    if (ParseAlterTable(sql).op != AlterTable::Op::None) {
        Raise(kErrInvalidArg, "只有返回行的语句可以预先准备。");
    }
    Statement stmt = m_db.Prepare(TranslateStatement(sql));
    if (sqlite3_column_count(stmt.get()) == 0) {
        Raise(kErrInvalidArg, "只有返回行的语句可以预先准备。");
    }
    return std::make_unique<SqlitePreparedRows>(std::move(stmt), m_db.Handle(), Serial(), m_resultGuard);
}

Variant SqliteBackend::ReadDeferred(const ResultTable& table, std::size_t row, std::size_t column) {
    InternalScope internal(*this);
    if (row >= table.rowIds.size() || column >= table.columns.size()) {
        RaiseCode(kErrItemNotFound);
    }
    const std::string& name = table.columns[column].baseColumn;
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(m_db.Handle(), "main", table.deferred.table.c_str(), name.c_str(), table.rowIds[row], 0,
                          &blob) == SQLITE_OK) {
        Bytes bytes(static_cast<std::size_t>(sqlite3_blob_bytes(blob)));
        const int rc = sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
        sqlite3_blob_close(blob);
        if (rc != SQLITE_OK) {
            m_db.RaiseLast(rc);
        }
        return Variant(std::move(bytes));
    }
    sqlite3_blob_close(blob);
    // The value is no blob any more, or the row has gone: read what stands there now.
    Statement stmt =
        m_db.Prepare("SELECT " + QuoteName(name) + " FROM " + QuoteName(table.deferred.table) + " WHERE _rowid_=?");
    sqlite3_bind_int64(stmt.get(), 1, table.rowIds[row]);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        return ReadCell(stmt.get(), 0, table.columns[column].type);
    }
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    Raise(kErrFail, "找不到要读取的行。它可能已在最后一次读取后被删除。");
}

void SqliteBackend::Begin() {
    m_db.Exec("BEGIN");
}

void SqliteBackend::Commit() {
    m_db.Exec("COMMIT");
}

void SqliteBackend::Rollback() {
    m_db.Exec("ROLLBACK");
}

void SqliteBackend::Bind(sqlite3_stmt* stmt, int index, const Variant& value) {
    // The value outlives the statement's step, so SQLite may read its text and bytes in place.
    const int rc = BindValue(stmt, index, value);
    if (rc != SQLITE_OK) {
        m_db.RaiseLast(rc);
    }
}

std::int64_t SqliteBackend::Insert(const std::string& table, const std::vector<detail::ColumnValue>& values) {
    std::string sql = "INSERT INTO " + QuoteName(table);
    if (values.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const detail::ColumnValue& v : values) {
            names += (names.empty() ? "" : ",") + QuoteName(v.column);
            marks += marks.empty() ? "?" : ",?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    sqlite3_stmt* stmt = CachedStatement(sql);
    const StatementReset reset{stmt};
    for (std::size_t i = 0; i < values.size(); ++i) {
        Bind(stmt, static_cast<int>(i + 1), values[i].value);
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    return sqlite3_last_insert_rowid(m_db.Handle());
}

sqlite3_stmt* SqliteBackend::CachedStatement(const std::string& sql) {
    const auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        return found->second.get();
    }
    if (m_cache.size() >= kCachedStatements) {
        m_cache.clear();
    }
    Statement stmt = m_db.Prepare(sql);
    return m_cache.emplace(sql, std::move(stmt)).first->second.get();
}

namespace {

// " WHERE a IS ? AND b IS ?" for the where-columns (IS matches null with null).
std::string WhereClause(const std::vector<detail::ColumnValue>& where) {
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += (i == 0 ? " WHERE " : " AND ") + QuoteName(where[i].column) + " IS ?";
    }
    return sql;
}

std::string SetClause(const std::vector<detail::ColumnValue>& values) {
    std::string sql = " SET ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i == 0 ? "" : ",") + QuoteName(values[i].column) + "=?";
    }
    return sql;
}

} // namespace

long SqliteBackend::RunChange(const std::string& sql, const std::vector<const Variant*>& parameters) {
    Statement stmt = m_db.Prepare(sql);
    int index = 1;
    for (const Variant* v : parameters) {
        Bind(stmt.get(), index++, *v);
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    return sqlite3_changes(m_db.Handle());
}

long SqliteBackend::Update(const std::string& table, const std::vector<detail::ColumnValue>& values,
                           const std::vector<detail::ColumnValue>& where) {
    std::vector<const Variant*> parameters;
    for (const detail::ColumnValue& v : values) {
        parameters.push_back(&v.value);
    }
    for (const detail::ColumnValue& v : where) {
        parameters.push_back(&v.value);
    }
    return RunChange("UPDATE " + QuoteName(table) + SetClause(values) + WhereClause(where), parameters);
}

long SqliteBackend::UpdateRow(const std::string& table, const std::vector<detail::ColumnValue>& values,
                              std::int64_t rowId) {
    std::vector<const Variant*> parameters;
    for (const detail::ColumnValue& v : values) {
        parameters.push_back(&v.value);
    }
    const Variant id(static_cast<long long>(rowId));
    parameters.push_back(&id);
    return RunChange("UPDATE " + QuoteName(table) + SetClause(values) + " WHERE _rowid_=?", parameters);
}

long SqliteBackend::Count(const std::string& table, const std::vector<detail::ColumnValue>& where) {
    Statement stmt = m_db.Prepare("SELECT count(*) FROM " + QuoteName(table) + WhereClause(where));
    for (std::size_t i = 0; i < where.size(); ++i) {
        Bind(stmt.get(), static_cast<int>(i + 1), where[i].value);
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        m_db.RaiseLast(rc);
    }
    return static_cast<long>(sqlite3_column_int64(stmt.get(), 0));
}

} // namespace ado::sqlite
