#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/Constants.h"
#include "platform/ado/DataTypes.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/Collations.h"
#include "platform/ado/sqlite/JetTypes.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace ado::sqlite {

using detail::ColumnInfo;
using detail::ResultTable;

// Lets our own statements (catalogue reads, the steps of a table rebuild) pass the restriction.
class InternalScope {
public:
    explicit InternalScope(SqliteBackend& b) : m_b(b) { ++m_b.m_internal; }
    ~InternalScope() { --m_b.m_internal; }
    InternalScope(const InternalScope&) = delete;
    InternalScope& operator=(const InternalScope&) = delete;

private:
    SqliteBackend& m_b;
};

namespace {

constexpr int kBusyTimeoutMs = 3000;
constexpr int kOpenBusyTimeoutMs = 300;
constexpr long kExpressionTextWidth = 255;

std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::string QuoteText(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

std::string ColumnList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ",") + QuoteName(n);
    }
    return out;
}

bool ContainsNoCase(const std::vector<std::string>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return sql::EqualsNoCase(s, name); });
}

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

// The rows of one statement, stepped as they are asked for.
class SqliteRowStream : public detail::RowStream {
public:
    SqliteRowStream(Statement stmt, sqlite3* db, std::uint64_t source) : m_stmt(std::move(stmt)), m_db(db) {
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
                TypeOfValue(info, ReadCell(m_stmt.get(), static_cast<int>(i), 0).GetKind());
            }
        }
    }

    bool Next(std::vector<Variant>& row) override {
        if (!m_held && (m_done || !Step())) {
            return false;
        }
        m_held = false;
        row.resize(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            row[i] = ReadCell(m_stmt.get(), static_cast<int>(i), m_columns[i].type);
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
    bool m_held = false;
    bool m_done = false;
};

ResultTable MakeTable(const std::vector<std::string>& names, const std::vector<std::size_t>& integerColumns = {}) {
    ResultTable r;
    r.hasRows = true;
    std::vector<ColumnInfo> columns;
    for (const std::string& n : names) {
        ColumnInfo c;
        c.name = n;
        c.type = adVarWChar;
        c.definedSize = 128;
        columns.push_back(c);
    }
    for (std::size_t i : integerColumns) {
        columns[i].type = adInteger;
    }
    r.SetColumns(std::move(columns));
    return r;
}

void AddRow(ResultTable& r, std::vector<Variant> row) {
    for (Variant& v : row) {
        r.cells.Push(std::move(v));
    }
}

// A restriction of a schema rowset: empty or null means none.
bool Matches(const std::vector<Variant>& restrictions, std::size_t index, std::string_view value) {
    if (index >= restrictions.size() || restrictions[index].IsNull()) {
        return true;
    }
    std::optional<std::string> r = restrictions[index].ToText();
    return !r || r->empty() || sql::EqualsNoCase(*r, value);
}

// The elements (column definitions and table constraints) of a CREATE TABLE text, with what stands
// before the first and after the last.
struct CreateParts {
    std::string head;
    std::vector<std::string> elements;
    std::string tail;
};

CreateParts SplitCreate(const std::string& createSql) {
    const sql::Tokens t = sql::Lex(createSql);
    CreateParts parts;
    std::size_t i = 0;
    while (i < t.size() && !t[i].IsSymbol("(")) {
        parts.head += t[i++].text;
    }
    int depth = 0;
    std::string current;
    for (; i < t.size(); ++i) {
        if (t[i].IsSymbol("(")) {
            if (depth++ == 0) {
                continue;
            }
        } else if (t[i].IsSymbol(")")) {
            if (--depth == 0) {
                parts.elements.push_back(current);
                ++i;
                break;
            }
        } else if (depth == 1 && t[i].IsSymbol(",")) {
            parts.elements.push_back(current);
            current.clear();
            continue;
        }
        current += t[i].text;
    }
    for (; i < t.size(); ++i) {
        parts.tail += t[i].text;
    }
    return parts;
}

sql::Tokens SigOf(const std::string& text) {
    return sql::Significant(sql::Lex(text));
}

bool IsTableConstraint(const std::string& element) {
    const sql::Tokens s = SigOf(element);
    return !s.empty() && (s[0].IsWord("CONSTRAINT") || s[0].IsWord("PRIMARY") || s[0].IsWord("UNIQUE") ||
                          s[0].IsWord("FOREIGN") || s[0].IsWord("CHECK"));
}

std::string ElementColumn(const std::string& element) {
    const sql::Tokens s = SigOf(element);
    return s.empty() ? std::string() : s[0].Name();
}

// Removes a column from the column list of a table constraint; empty when none is left.
std::string WithoutColumn(const std::string& element, std::string_view column, bool& emptied) {
    const sql::Tokens t = sql::Lex(element);
    std::vector<std::string> kept;
    std::string head;
    std::string tail;
    std::size_t i = 0;
    while (i < t.size() && !t[i].IsSymbol("(")) {
        head += t[i++].text;
    }
    ++i;
    for (; i < t.size() && !t[i].IsSymbol(")"); ++i) {
        if ((t[i].Is(sql::Token::Kind::Word) || t[i].Is(sql::Token::Kind::Quoted)) &&
            !sql::EqualsNoCase(t[i].Name(), column) && !t[i].IsWord("ASC") && !t[i].IsWord("DESC")) {
            kept.push_back(t[i].text);
        }
    }
    for (; i < t.size(); ++i) {
        tail += t[i].text;
    }
    emptied = kept.empty();
    std::string list;
    for (const std::string& k : kept) {
        list += (list.empty() ? "" : ",") + k;
    }
    return head + "(" + list + tail;
}

std::string DefaultFor(const std::string& sqliteType) {
    const FieldType ft = FieldTypeOfDeclared(sqliteType);
    if (IsTextType(ft.type)) {
        return "''";
    }
    if (IsDateType(ft.type)) {
        return "'1899-12-30'";
    }
    if (IsBinaryType(ft.type)) {
        return "x''";
    }
    return "0";
}

// The definition text without PRIMARY KEY and UNIQUE, which SQLite refuses in an added column.
std::string WithoutKeyWords(const std::string& text) {
    const sql::Tokens t = sql::Lex(text);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].IsWord("UNIQUE")) {
            continue;
        }
        if (t[i].IsWord("PRIMARY")) {
            std::size_t k = i + 1;
            while (k < t.size() && t[k].Is(sql::Token::Kind::Blank)) {
                ++k;
            }
            if (k < t.size() && t[k].IsWord("KEY")) {
                i = k;
                continue;
            }
        }
        out += t[i].text;
    }
    return out;
}

} // namespace

SqliteBackend::SqliteBackend(sqlite3* db) : m_db(db) {}

std::unique_ptr<SqliteBackend> SqliteBackend::Open(const std::string& path, bool exclusive, bool withinProcess) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        Raise(kErrFail, "找不到文件 '" + path + "'。");
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
    }
    sqlite3* raw = nullptr;
    // A connection is used on the thread that made it (Ado.h): SQLite need not lock it on every call.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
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
    const bool holdsAlone = exclusive && !withinProcess;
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
                Raise(kErrFail, "文件已在使用中。");
            }
        }
        backend->m_db.Rows("SELECT count(*) FROM sqlite_master");
        sqlite3_busy_timeout(db, holdsAlone ? 0 : kBusyTimeoutMs);
    } catch (const Error&) {
        const int code = sqlite3_errcode(db) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            Raise(kErrFail, "文件已在使用中。");
        }
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
        }
        throw;
    }
    backend->m_withinProcess = withinProcess;
    return backend;
}

SqliteBackend::~SqliteBackend() {
    if (!m_withinProcess) {
        return;
    }
    // The last connection of the process to close takes the file back to the rollback journal, so that the
    // file alone holds every change (a copy of it is whole); while others are open this fails at once.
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

int SqliteBackend::CheckDeadline(void* self) {
    auto* backend = static_cast<SqliteBackend*>(self);
    if (backend->m_deadline && std::chrono::steady_clock::now() >= *backend->m_deadline) {
        backend->m_stoppedByDeadline = true;
        return 1;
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

// The new name of the table that an "ALTER TABLE t RENAME TO n" statement renames; "" for any other.
std::string RenamedTableName(const std::string& statement) {
    const sql::Tokens s = sql::Significant(sql::Lex(statement));
    std::size_t at = 3; // after ALTER TABLE and the name
    if (s.size() < at || !s[0].IsWord("ALTER") || !s[1].IsWord("TABLE")) {
        return {};
    }
    if (at < s.size() && s[at].IsSymbol(".")) {
        at += 2; // the name had its database before it
    }
    if (at + 2 < s.size() && s[at].IsWord("RENAME") && s[at + 1].IsWord("TO")) {
        return s[at + 2].Name();
    }
    return {};
}

} // namespace

void SqliteBackend::BeginStatement(const std::string& statement) {
    m_changingDefinition = false;
    m_renamedTo = m_restricted && m_internal == 0 ? RenamedTableName(statement) : std::string();
}

int SqliteBackend::Authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* backend = static_cast<SqliteBackend*>(self);
    if (!backend->m_restricted || backend->m_internal > 0) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (b != nullptr && sql::EqualsNoCase(b, "sqlite_rename_table")) {
            // SQLite renames a table through this function and tells only the old name: the new one comes
            // from the statement, and a rename whose new name is not known there is refused.
            return backend->AuthorizeNewName();
        }
        return b != nullptr && sql::EqualsNoCase(b, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    default:
        return backend->AuthorizeTables(action, a, b);
    }
}

int SqliteBackend::AuthorizeNewName() const {
    if (!m_policy.mayUseRows && !m_policy.mayChangeDefinition) {
        return SQLITE_OK;
    }
    return !m_renamedTo.empty() && m_policy.mayChangeDefinition && m_policy.mayChangeDefinition(m_renamedTo)
               ? SQLITE_OK
               : SQLITE_DENY;
}

int SqliteBackend::AuthorizeTables(int action, const char* a, const char* b) const {
    if (!m_policy.mayUseRows && !m_policy.mayChangeDefinition) {
        return SQLITE_OK;
    }
    auto rows = [&](const char* table) {
        return table != nullptr && m_policy.mayUseRows && m_policy.mayUseRows(table) ? SQLITE_OK : SQLITE_DENY;
    };
    auto definition = [&](const char* table) {
        if (table == nullptr || !m_policy.mayChangeDefinition || !m_policy.mayChangeDefinition(table)) {
            return SQLITE_DENY;
        }
        m_changingDefinition = true;
        return SQLITE_OK;
    };
    // The catalogue table is written by every change of a definition; reading it stays closed.
    auto isCatalogue = [](const char* table) {
        return table != nullptr &&
               (sql::EqualsNoCase(table, "sqlite_master") || sql::EqualsNoCase(table, "sqlite_schema") ||
                sql::EqualsNoCase(table, "sqlite_temp_master"));
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        return isCatalogue(a) && m_changingDefinition ? SQLITE_OK : rows(a);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return isCatalogue(a) ? SQLITE_OK : rows(a);
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
        return definition(a);
    case SQLITE_ALTER_TABLE:
        if (!m_renamedTo.empty() && (!m_policy.mayChangeDefinition || !m_policy.mayChangeDefinition(m_renamedTo))) {
            return SQLITE_DENY;
        }
        return definition(b);
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        return definition(b);
    default:
        // Triggers, views, temporary and virtual tables, analysis and the rest.
        return SQLITE_DENY;
    }
}

void SqliteBackend::RestrictToOwnDatabase(bool on) {
    m_cache.clear(); // statements are checked when they are prepared
    m_restricted = on;
    sqlite3_set_authorizer(m_db.Handle(), on ? &SqliteBackend::Authorize : nullptr, this);
}

void SqliteBackend::SetTablePolicy(TablePolicy policy) {
    m_cache.clear();
    m_policy = std::move(policy);
}

void SqliteBackend::CheckAlterAllowed(const AlterTable& alter) const {
    if (m_restricted && m_internal == 0 && m_policy.mayChangeDefinition && !m_policy.mayChangeDefinition(alter.table)) {
        Raise(kErrInCommand, "not authorized");
    }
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
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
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
    auto stream = std::make_unique<SqliteRowStream>(std::move(stmt), m_db.Handle(), Serial());
    stream->Start();
    return stream;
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
    int rc = SQLITE_OK;
    switch (value.GetKind()) {
    case Variant::Kind::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case Variant::Kind::Integer:
        rc = sqlite3_bind_int64(stmt, index, value.AsInteger());
        break;
    case Variant::Kind::Double:
        rc = sqlite3_bind_double(stmt, index, value.AsDouble());
        break;
    case Variant::Kind::Date: {
        const std::string text = value.AsDate().ToText();
        rc = sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Kind::Text:
        rc = sqlite3_bind_text64(stmt, index, value.AsText().data(), value.AsText().size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    case Variant::Kind::Bytes:
        // The value outlives the statement's step, so SQLite may read the bytes in place.
        rc = sqlite3_bind_blob64(stmt, index, value.AsBytes().data(), value.AsBytes().size(), SQLITE_STATIC);
        break;
    }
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
    // The statement lets go of the values and is ready again however this ends.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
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

std::string SqliteBackend::StoredTableName(const std::string& table) {
    InternalScope internal(*this);
    const auto rows =
        m_db.Rows("SELECT name FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table) + " COLLATE NOCASE");
    if (rows.empty()) {
        Raise(kErrInCommand, "Microsoft Jet 数据库引擎找不到输入表或查询 '" + table +
                                 "'。确定它是否存在，以及它的名称的拼写是否正确。");
    }
    return rows[0][0];
}

std::vector<std::string> SqliteBackend::TableColumns(const std::string& table) {
    InternalScope internal(*this);
    std::vector<std::string> names;
    for (const auto& row : m_db.Rows("SELECT name FROM pragma_table_info(" + QuoteText(table) + ")")) {
        names.push_back(row[0]);
    }
    return names;
}

SqliteBackend::PrimaryKey SqliteBackend::FindPrimaryKey(const std::string& table) {
    InternalScope internal(*this);
    PrimaryKey key;
    const auto cols = m_db.Rows("SELECT name FROM pragma_table_info(" + QuoteText(table) + ") WHERE pk>0 ORDER BY pk");
    if (!cols.empty()) {
        for (const auto& row : cols) {
            key.columns.push_back(row[0]);
        }
        key.name = "PrimaryKey";
        const auto create = m_db.Rows("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table));
        if (!create.empty()) {
            for (const std::string& element : SplitCreate(create[0][0]).elements) {
                const sql::Tokens s = SigOf(element);
                if (s.size() > 2 && s[0].IsWord("CONSTRAINT") && s[2].IsWord("PRIMARY")) {
                    key.name = s[1].Name();
                }
            }
        }
        return key;
    }
    const auto indexes =
        m_db.Rows("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) +
                  " AND sql IS NOT NULL");
    for (const auto& idx : indexes) {
        if (idx[1].find(kPrimaryKeyMarker) != std::string::npos) {
            key.name = idx[0];
            for (const auto& row :
                 m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno")) {
                key.columns.push_back(row[0]);
            }
            return key;
        }
    }
    return key;
}

std::vector<std::string> SqliteBackend::KeyColumns(const std::string& table) {
    const std::string stored = StoredTableName(table);
    PrimaryKey pk = FindPrimaryKey(stored);
    if (!pk.columns.empty()) {
        return pk.columns;
    }
    InternalScope internal(*this);
    for (const auto& idx :
         m_db.Rows("SELECT name FROM pragma_index_list(" + QuoteText(stored) + ") WHERE \"unique\"=1")) {
        std::vector<std::string> cols;
        for (const auto& row :
             m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno")) {
            cols.push_back(row[0]);
        }
        if (!cols.empty()) {
            return cols;
        }
    }
    return {};
}

ResultTable SqliteBackend::Schema(long schema, const std::vector<Variant>& restrictions) {
    InternalScope internal(*this);
    ResultTable r;
    const auto tables = m_db.Rows("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                  "ORDER BY type, name COLLATE NOCASE");
    auto tableType = [](const std::vector<std::string>& row) {
        if (row[1] == "view") {
            return std::string("VIEW");
        }
        return row[0].rfind("sqlite_", 0) == 0 ? std::string("SYSTEM TABLE") : std::string("TABLE");
    };
    if (schema == adSchemaTables) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "TABLE_GUID", "DESCRIPTION"});
        for (const auto& row : tables) {
            const std::string type = tableType(row);
            if (Matches(restrictions, 2, row[0]) && Matches(restrictions, 3, type)) {
                AddRow(r, {Variant(), Variant(), Variant(row[0]), Variant(type), Variant(), Variant()});
            }
        }
        return r;
    }
    if (schema == adSchemaColumns) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION",
                       "COLUMN_HASDEFAULT", "COLUMN_DEFAULT", "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH"},
                      {4, 8, 9});
        for (const auto& table : tables) {
            if (!Matches(restrictions, 2, table[0])) {
                continue;
            }
            const auto cols = m_db.Rows("SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(" +
                                        QuoteText(table[0]) + ") ORDER BY cid");
            for (const auto& c : cols) {
                if (!Matches(restrictions, 3, c[1])) {
                    continue;
                }
                const FieldType ft = FieldTypeOfDeclared(c[2]);
                AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(c[1]), Variant(std::stoi(c[0]) + 1),
                           Variant(c[4].empty() ? 0 : 1), c[4].empty() ? Variant() : Variant(c[4]),
                           Variant(c[3] == "1" ? 0 : 1), Variant(ft.type),
                           IsTextType(ft.type) ? Variant(ft.definedSize) : Variant()});
            }
        }
        return r;
    }
    if (schema == adSchemaPrimaryKeys) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL", "PK_NAME"}, {4});
        for (const auto& table : tables) {
            if (table[1] != "table" || !Matches(restrictions, 2, table[0])) {
                continue;
            }
            const PrimaryKey pk = FindPrimaryKey(table[0]);
            for (std::size_t i = 0; i < pk.columns.size(); ++i) {
                AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(pk.columns[i]),
                           Variant(static_cast<long>(i + 1)), Variant(pk.name)});
            }
        }
        return r;
    }
    if (schema == adSchemaIndexes) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY", "UNIQUE",
                       "ORDINAL_POSITION", "COLUMN_NAME"},
                      {4, 5, 6});
        for (const auto& table : tables) {
            if (table[1] != "table" || !Matches(restrictions, 4, table[0])) {
                continue;
            }
            const PrimaryKey pk = FindPrimaryKey(table[0]);
            for (const auto& idx :
                 m_db.Rows("SELECT name, \"unique\" FROM pragma_index_list(" + QuoteText(table[0]) + ")")) {
                if (!Matches(restrictions, 2, idx[0])) {
                    continue;
                }
                const bool primary = sql::EqualsNoCase(idx[0], pk.name) || idx[0].rfind("sqlite_autoindex", 0) == 0;
                const auto cols =
                    m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno");
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(idx[0]), Variant(primary ? 1 : 0),
                               Variant(idx[1] == "1" ? 1 : 0), Variant(static_cast<long>(i + 1)), Variant(cols[i][0])});
                }
            }
        }
        return r;
    }
    RaiseCode(kErrFeatureNotAvailable);
}

void SqliteBackend::RunAlter(const AlterTable& alter) {
    InternalScope internal(*this);
    // One unit: a failure in a later step leaves the table as it was.
    m_db.Exec("SAVEPOINT velm_alter");
    try {
        switch (alter.op) {
        case AlterTable::Op::AddColumn:
            AddColumn(alter);
            break;
        case AlterTable::Op::AddConstraint:
            AddConstraint(alter);
            break;
        case AlterTable::Op::AlterColumn:
            AlterColumn(alter);
            break;
        case AlterTable::Op::DropColumn:
            DropColumn(alter);
            break;
        case AlterTable::Op::DropConstraint:
            DropConstraint(alter);
            break;
        case AlterTable::Op::None:
        case AlterTable::Op::Invalid:
            break;
        }
    } catch (...) {
        m_db.Exec("ROLLBACK TO velm_alter");
        m_db.Exec("RELEASE velm_alter");
        throw;
    }
    m_db.Exec("RELEASE velm_alter");
}

void SqliteBackend::AddColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (ContainsNoCase(TableColumns(table), alter.column.name)) {
        Raise(kErrInCommand, "字段 '" + alter.column.name + "' 已在表 '" + table + "' 中定义。");
    }
    std::string def = WithoutKeyWords(alter.column.text);
    if (alter.column.notNull && !alter.column.hasDefault) {
        // SQLite adds a NOT NULL column only with a default for the rows already there.
        def += " DEFAULT " + DefaultFor(alter.column.sqliteType);
    }
    m_db.Exec("ALTER TABLE " + QuoteName(table) + " ADD COLUMN " + def);
    if (alter.column.primaryKey || alter.column.unique) {
        AlterTable key;
        key.table = table;
        key.primaryKey = alter.column.primaryKey;
        key.constraintName = alter.column.primaryKey ? "PK_" + table : "UQ_" + table + "_" + alter.column.name;
        key.keyColumns = {alter.column.name};
        AddConstraint(key);
    }
}

void SqliteBackend::AddConstraint(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (alter.primaryKey && !FindPrimaryKey(table).columns.empty()) {
        Raise(kErrInCommand, "表 '" + table + "' 已经有主关键字。");
    }
    const std::vector<std::string> existing = TableColumns(table);
    for (const std::string& c : alter.keyColumns) {
        if (!ContainsNoCase(existing, c)) {
            Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + c + "'。");
        }
    }
    m_db.Exec("CREATE UNIQUE INDEX " + QuoteName(alter.constraintName) +
              (alter.primaryKey ? std::string(" ") + kPrimaryKeyMarker : std::string()) + " ON " + QuoteName(table) +
              " (" + ColumnList(alter.keyColumns) + ")");
}

void SqliteBackend::AlterColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (!ContainsNoCase(TableColumns(table), alter.column.name)) {
        Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + alter.column.name + "'。");
    }
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        for (std::string& e : elements) {
            if (!IsTableConstraint(e) && sql::EqualsNoCase(ElementColumn(e), alter.column.name)) {
                e = " " + alter.column.text;
            }
        }
    });
}

void SqliteBackend::DropColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (!ContainsNoCase(TableColumns(table), alter.columnName)) {
        Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + alter.columnName + "'。");
    }
    // Indexes go before their column, as Access requires them gone first.
    const auto indexes = m_db.Rows(
        "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) + " AND sql IS NOT NULL");
    for (const auto& idx : indexes) {
        for (const auto& col : m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ")")) {
            if (sql::EqualsNoCase(col[0], alter.columnName)) {
                m_db.Exec("DROP INDEX " + QuoteName(idx[0]));
                break;
            }
        }
    }
    try {
        m_db.Exec("ALTER TABLE " + QuoteName(table) + " DROP COLUMN " + QuoteName(alter.columnName));
        return;
    } catch (const Error&) {
        // A column inside a constraint of the table's own definition: rebuild without it.
    }
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        std::vector<std::string> kept;
        for (const std::string& e : elements) {
            if (IsTableConstraint(e)) {
                const sql::Tokens s = SigOf(e);
                const bool keyed = std::any_of(
                    s.begin(), s.end(), [](const sql::Token& t) { return t.IsWord("PRIMARY") || t.IsWord("UNIQUE"); });
                bool emptied = false;
                const std::string reduced = keyed ? WithoutColumn(e, alter.columnName, emptied) : e;
                if (!emptied) {
                    kept.push_back(reduced);
                }
            } else if (!sql::EqualsNoCase(ElementColumn(e), alter.columnName)) {
                kept.push_back(e);
            }
        }
        elements = kept;
    });
}

void SqliteBackend::DropConstraint(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    const auto indexes =
        m_db.Rows("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) +
                  " AND sql IS NOT NULL AND name=" + QuoteText(alter.constraintName) + " COLLATE NOCASE");
    if (!indexes.empty()) {
        m_db.Exec("DROP INDEX " + QuoteName(indexes[0][0]));
        return;
    }
    const PrimaryKey pk = FindPrimaryKey(table);
    bool found = false;
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        std::vector<std::string> kept;
        for (const std::string& e : elements) {
            const sql::Tokens s = SigOf(e);
            if (s.size() > 1 && s[0].IsWord("CONSTRAINT") && sql::EqualsNoCase(s[1].Name(), alter.constraintName)) {
                found = true;
                continue;
            }
            if (!IsTableConstraint(e) && sql::EqualsNoCase(pk.name, alter.constraintName) &&
                std::any_of(s.begin(), s.end(), [](const sql::Token& t) { return t.IsWord("PRIMARY"); })) {
                found = true;
                kept.push_back(WithoutKeyWords(e));
                continue;
            }
            if (IsTableConstraint(e) && s[0].IsWord("PRIMARY") && sql::EqualsNoCase(pk.name, alter.constraintName)) {
                found = true;
                continue;
            }
            kept.push_back(e);
        }
        elements = kept;
    });
    if (!found) {
        Raise(kErrInCommand, "'" + alter.constraintName + "' 不是该表中的索引。");
    }
}

void SqliteBackend::RebuildTable(const std::string& table, const std::function<void(std::vector<std::string>&)>& edit) {
    const auto create = m_db.Rows("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table));
    if (create.empty()) {
        Raise(kErrInCommand, "找不到表 '" + table + "'。");
    }
    CreateParts parts = SplitCreate(create[0][0]);
    const std::vector<std::string> before = parts.elements;
    edit(parts.elements);
    if (parts.elements == before) {
        return;
    }
    // A rebuilt table leaves the collations of earlier builds behind.
    for (std::string& e : parts.elements) {
        e = WithBuiltInCollations(e);
    }
    const auto indexSql = m_db.Rows(
        "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) + " AND sql IS NOT NULL");
    const std::string temp = "velm_rebuild_" + table;
    std::string elements;
    for (const std::string& e : parts.elements) {
        elements += (elements.empty() ? "" : ",") + e;
    }
    m_db.Exec("CREATE TABLE " + QuoteName(temp) + " (" + elements + ")" + parts.tail);
    std::vector<std::string> shared;
    const std::vector<std::string> oldColumns = TableColumns(table);
    for (const std::string& c : TableColumns(temp)) {
        if (ContainsNoCase(oldColumns, c)) {
            shared.push_back(c);
        }
    }
    const std::string list = ColumnList(shared);
    m_db.Exec("INSERT INTO " + QuoteName(temp) + " (" + list + ") SELECT " + list + " FROM " + QuoteName(table));
    m_db.Exec("DROP TABLE " + QuoteName(table));
    m_db.Exec("ALTER TABLE " + QuoteName(temp) + " RENAME TO " + QuoteName(table));
    for (const auto& row : indexSql) {
        m_db.Exec(WithBuiltInCollations(row[0]));
    }
}

void SqliteBackend::UpgradeFileFormat() {
    InternalScope internal(*this);
    const auto tables = m_db.Rows("SELECT name, sql FROM sqlite_master WHERE type='table' AND sql IS NOT NULL");
    const auto indexes =
        m_db.Rows("SELECT name, sql, tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
    std::vector<std::string> rebuilt;
    for (const auto& table : tables) {
        if (NamesOwnCollation(table[1])) {
            rebuilt.push_back(table[0]);
        }
    }
    std::vector<std::vector<std::string>> reindexed;
    for (const auto& index : indexes) {
        if (NamesOwnCollation(index[1]) && !ContainsNoCase(rebuilt, index[2])) {
            reindexed.push_back(index);
        }
    }
    if (rebuilt.empty() && reindexed.empty()) {
        return;
    }
    // One unit: the file is either upgraded whole or left as it was.
    m_db.Exec("SAVEPOINT velm_upgrade");
    try {
        for (const std::string& table : rebuilt) {
            RebuildTable(table, [](std::vector<std::string>& elements) {
                for (std::string& e : elements) {
                    e = WithBuiltInCollations(e);
                }
            });
        }
        for (const auto& index : reindexed) {
            m_db.Exec("DROP INDEX " + QuoteName(index[0]));
            m_db.Exec(WithBuiltInCollations(index[1]));
        }
    } catch (...) {
        m_db.Exec("ROLLBACK TO velm_upgrade");
        m_db.Exec("RELEASE velm_upgrade");
        throw;
    }
    m_db.Exec("RELEASE velm_upgrade");
}

} // namespace ado::sqlite
