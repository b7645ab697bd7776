#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/InternalScope.h"
#include "platform/ado/sqlite/Quoting.h"
#include "platform/ado/sqlite/SqliteCells.h"

#include <exception>
#include <optional>
#include <utility>

// The statements of the Access dialect: run, queried whole, stepped as a stream or kept prepared, and
// the INSERTs of plain values bound to one statement of their form.

namespace ado::sqlite {

using detail::ColumnInfo;
using detail::ResultTable;

namespace {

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
    const std::string rowIdTable = TakeRowIdForm(translated, n, stmt);
    const bool blobsLeftOut = !rowIdTable.empty() && DeferBlobs(translated, rowIdTable, columns, r, stmt);
    r.SetColumns(std::move(columns));
    ReadRows(stmt.get(), n, !rowIdTable.empty(), blobsLeftOut, r);
    for (std::size_t i = 0; i < typeFromValues.size(); ++i) {
        if (typeFromValues[i]) {
            TypeFromValues(r, i);
        }
    }
    return r;
}

std::string SqliteBackend::TakeRowIdForm(const std::string& translated, int columns, Statement& stmt) {
    // Rows of one table carry their rowid, hidden: it finds the row again for an update and for a blob
    // that stays in the file until it is asked for.
    const std::string withRowId = WithRowIdColumn(translated);
    if (withRowId.empty()) {
        return {};
    }
    try {
        Statement candidate = m_db.Prepare(withRowId);
        const char* table = sqlite3_column_table_name(candidate.get(), columns);
        if (sqlite3_column_count(candidate.get()) == columns + 1 && table != nullptr) {
            stmt = std::move(candidate);
            return table;
        }
    } catch (const Error&) {
        // a view or a form the rowid does not suit: the rows go without it
    }
    return {};
}

bool SqliteBackend::DeferBlobs(const std::string& translated, const std::string& rowIdTable,
                               const std::vector<ColumnInfo>& columns, ResultTable& r, Statement& stmt) {
    std::vector<bool> deferrable(columns.size(), false);
    bool deferring = false;
    bool plainColumns = true; // every column is a column of the table itself
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        const bool own = c.baseTable == rowIdTable && !c.baseColumn.empty();
        deferrable[i] = own && IsBinaryType(c.type);
        deferring = deferring || deferrable[i];
        plainColumns = plainColumns && own;
    }
    if (!deferring) {
        return false;
    }
    r.deferred.source = Serial();
    r.deferred.table = rowIdTable;
    r.deferred.columns = deferrable;
    if (!plainColumns) {
        return false;
    }
    // The blobs stay out of the statement itself (only their kind is read): a sort would otherwise carry
    // every one of them through memory at once.
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string source = QuoteName(columns[i].baseColumn);
        list += (i == 0 ? "" : ",") + (deferrable[i] ? "typeof(" + source + ")" : source) + " AS " +
                QuoteName(columns[i].name);
    }
    try {
        Statement light = m_db.Prepare("SELECT " + list + ", _rowid_ " + FromClauseOfSingleRowSelect(translated));
        if (sqlite3_column_count(light.get()) == static_cast<int>(columns.size()) + 1) {
            stmt = std::move(light);
            return true;
        }
    } catch (const Error&) {
        // the blobs then pass through the rows as they come
    }
    return false;
}

void SqliteBackend::ReadRows(sqlite3_stmt* s, int n, bool identified, bool blobsLeftOut, ResultTable& r) {
    const bool deferring = !r.deferred.columns.empty();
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

} // namespace ado::sqlite
