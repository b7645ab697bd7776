/*
 * Runs SQL against a database through the ODBC driver manager and turns results into ResultTable
 * cells. Each operation opens a Stmt, which applies the remaining time and registers its handle
 * for interruption, then executes, fetches and maps driver failures to Error codes. Changes and
 * lookups by key bind their values as parameters, whose buffers must live until the statement has
 * run. A SELECT may leave blobs in the database when its rows carry the table's key; ReadDeferred
 * fetches them later by that key. Catalogue calls feed both the key search and the schema tables.
 */
#include "platform/ado/odbc/OdbcBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/sql/SqlLexer.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>

namespace ado::odbc {
namespace {

using detail::ColumnInfo;
using detail::ColumnValue;
using detail::ResultTable;

constexpr SQLULEN kLoginTimeoutSeconds = 15;
// Size of one SQLGetData piece; ReadPieces keeps a buffer of this size on the stack.
constexpr std::size_t kChunk = 64 * 1024;

// SQL_SUCCESS_WITH_INFO is a success too: it is what a truncated piece of a long value returns.
// SQL_NO_DATA is not, so callers that expect it test for it before checking.
bool Ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The first two characters of an SQLSTATE are its class, so "23000" gives kErrIntegrity through
// "23". The time-outs are compared as whole states because their class also holds unrelated
// errors. Anything not listed becomes kErrFail.
HResult CodeOfState(const std::string& state) {
    const std::string cls = state.substr(0, 2);
    if (cls == "23") {
        return kErrIntegrity;
    }
    if (cls == "42" || cls == "37") {
        return kErrInCommand;
    }
    if (cls == "22" || cls == "07") {
        return kErrMultiStep;
    }
    if (state == "HYT00" || state == "HYT01") {
        return kErrTimeout;
    }
    return kErrFail;
}

// Takes only the first diagnostic record of the handle. A null handle, or one without a record,
// still raises, with the system's text for kErrFail.
[[noreturn]] void RaiseDiag(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[2048] = {};
    SQLSMALLINT length = 0;
    if (handle != SQL_NULL_HANDLE &&
        Ok(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
        Raise(CodeOfState(reinterpret_cast<const char*>(state)), reinterpret_cast<const char*>(message));
    }
    RaiseCode(kErrFail);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (!Ok(rc)) {
        RaiseDiag(type, handle);
    }
}

// One environment serves all connections of the process. The static initialiser runs once even
// when several threads connect together. A failed allocation leaves a null handle, which Open
// tests for.
SQLHENV Environment() {
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) {
            // The version has to be set before a connection is allocated from the environment; it
            // also decides which SQLSTATEs and date type codes the driver reports.
            SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        return h;
    }();
    return env;
}

// Owns one ODBC statement handle for a scope and publishes it in the RunningStatement, so that
// InterruptNow can cancel it from another thread. It must not outlive the connection or the
// RunningStatement it refers to.
class Stmt {
public:
    // timeoutSeconds: the driver's query time-out, 0 for none.
    // running: where an interrupt from another thread finds it.
    Stmt(SQLHDBC dbc, SQLULEN timeoutSeconds, RunningStatement& running) : m_running(running) {
        odbc::Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_h), SQL_HANDLE_DBC, dbc);
        if (timeoutSeconds > 0) {
            SQLSetStmtAttr(m_h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeoutSeconds), 0);
        }
        // The flag is tested and the handle published under one lock. An interrupt therefore
        // either comes first and is seen here, or comes later and finds the handle to cancel.
        const std::lock_guard<std::mutex> hold(m_running.mutex);
        if (m_running.interrupted) {
            // The destructor does not run for an object whose constructor throws, so the handle is
            // freed here.
            SQLFreeHandle(SQL_HANDLE_STMT, m_h);
            Raise(kErrTimeout, "查询超时已过期");
        }
        m_running.handle = m_h;
    }
    ~Stmt() {
        {
            // The handle is withdrawn under the lock before it is freed; otherwise InterruptNow
            // could cancel a handle that no longer exists.
            const std::lock_guard<std::mutex> hold(m_running.mutex);
            m_running.handle = SQL_NULL_HSTMT;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, m_h);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    SQLHSTMT Get() const { return m_h; }
    void Check(SQLRETURN rc) const { odbc::Check(rc, SQL_HANDLE_STMT, m_h); }

private:
    SQLHSTMT m_h = SQL_NULL_HSTMT;
    RunningStatement& m_running;
};

// Maps an ODBC type code to the field type that later steers ReadCell and BindValue. Dates and
// times appear in both their ODBC 2 and ODBC 3 codes, since drivers may report either. An unknown
// code becomes adVarChar, so its values are read as text.
int FieldTypeOfSql(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
        return adInteger;
    case SQL_SMALLINT:
        return adSmallInt;
    case SQL_TINYINT:
        return adTinyInt;
    case SQL_BIGINT:
        return adBigInt;
    case SQL_BIT:
        return adBoolean;
    case SQL_REAL:
        return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return adDouble;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return adNumeric;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return adDBTimeStamp;
    case SQL_CHAR:
        return adChar;
    case SQL_VARCHAR:
        return adVarChar;
    case SQL_LONGVARCHAR:
        return adLongVarChar;
    case SQL_WCHAR:
        return adWChar;
    case SQL_WVARCHAR:
        return adVarWChar;
    case SQL_WLONGVARCHAR:
        return adLongVarWChar;
    case SQL_BINARY:
        return adBinary;
    case SQL_VARBINARY:
        return adVarBinary;
    case SQL_LONGVARBINARY:
        return adLongVarBinary;
    default:
        return adVarChar;
    }
}

// Reads a long value in pieces.
bool ReadPieces(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, std::string& out) {
    char buf[kChunk];
    // A character piece ends with a null byte that is no data, so a full buffer yields 65535 bytes
    // of text but 65536 of binary.
    const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, cType, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) {
            return true;
        }
        Check(rc, SQL_HANDLE_STMT, h);
        // False means null and leaves out untouched; an empty value returns true with nothing
        // appended, so callers can tell the two apart.
        if (ind == SQL_NULL_DATA) {
            return false;
        }
        // The indicator holds the bytes that were left before this call, or SQL_NO_TOTAL when the
        // driver cannot tell. A text of 100000 bytes reports 100000 first and yields 65535, then
        // reports 34465 and yields those with SQL_SUCCESS, which ends the loop.
        std::size_t got = sizeof buf - terminator;
        if (ind != SQL_NO_TOTAL && static_cast<std::size_t>(ind) <= got) {
            got = static_cast<std::size_t>(ind);
        }
        out.append(buf, got);
        if (rc == SQL_SUCCESS) {
            return true;
        }
    }
}

// Reads one cell of the current row in the C form that suits its field type, letting the driver
// convert. Null shows only in the indicator, never in the buffer, so each branch tests it before
// using the value.
Variant ReadCell(SQLHSTMT h, SQLUSMALLINT col, int type) {
    SQLLEN ind = 0;
    if (IsIntegerType(type)) {
        SQLBIGINT v = 0;
        Check(SQLGetData(h, col, SQL_C_SBIGINT, &v, sizeof v, &ind), SQL_HANDLE_STMT, h);
        return ind == SQL_NULL_DATA ? Variant() : Variant(static_cast<long long>(v));
    }
    if (type == adSingle || type == adDouble) {
        double v = 0;
        Check(SQLGetData(h, col, SQL_C_DOUBLE, &v, sizeof v, &ind), SQL_HANDLE_STMT, h);
        return ind == SQL_NULL_DATA ? Variant() : Variant(v);
    }
    // Date-only and time-only columns are also read as timestamps, so one structure serves them
    // all. The fraction of a second is not carried over.
    if (IsDateType(type)) {
        SQL_TIMESTAMP_STRUCT ts{};
        Check(SQLGetData(h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), SQL_HANDLE_STMT, h);
        if (ind == SQL_NULL_DATA) {
            return Variant();
        }
        DateTime dt{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second};
        return Variant(dt);
    }
    std::string data;
    if (IsBinaryType(type)) {
        if (!ReadPieces(h, col, SQL_C_BINARY, data)) {
            return Variant();
        }
        return Variant(Bytes(data.begin(), data.end()));
    }
    if (!ReadPieces(h, col, SQL_C_CHAR, data)) {
        return Variant();
    }
    if (IsFloatType(type)) {
        // Exact numbers arrive as text: whole ones stay integers.
        Variant text(data);
        // "12" becomes integer 12 and "12.50" double 12.5. "12.00" also becomes a double, because
        // the point decides and not the value. A whole number too large for ToInteger falls
        // through to the double below.
        if (data.find_first_of(".eE") == std::string::npos) {
            if (auto i = text.ToInteger()) {
                return Variant(static_cast<long long>(*i));
            }
        }
        if (auto d = text.ToDouble()) {
            return Variant(*d);
        }
    }
    // Reached by text columns, and by numeric ones whose text could not be read as a number.
    return Variant(std::move(data));
}

// The columns of a result.
std::vector<ColumnInfo> DescribeColumns(const Stmt& s, SQLSMALLINT n) {
    std::vector<ColumnInfo> columns;
    // ODBC numbers columns from 1, while the vectors here count from 0.
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLen = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        s.Check(SQLDescribeCol(s.Get(), i, name, sizeof name, &nameLen, &sqlType, &size, &digits, &nullable));
        ColumnInfo c;
        c.name = reinterpret_cast<const char*>(name);
        c.type = FieldTypeOfSql(sqlType);
        if ((sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) && digits == 0) {
            c.type = adNumeric;
        }
        c.definedSize = static_cast<long>(size);
        // A driver that does not know whether the column takes nulls counts as saying it does.
        c.nullable = nullable != SQL_NO_NULLS;
        SQLCHAR base[512] = {};
        SQLSMALLINT baseLen = 0;
        // The base names are optional: when the driver gives none they stay unset, and
        // PlanDeferral then does not treat the column as a blob it can fetch later.
        if (Ok(SQLColAttribute(s.Get(), i, SQL_DESC_BASE_TABLE_NAME, base, sizeof base, &baseLen, nullptr))) {
            c.baseTable = reinterpret_cast<const char*>(base);
        }
        std::memset(base, 0, sizeof base);
        if (Ok(SQLColAttribute(s.Get(), i, SQL_DESC_BASE_COLUMN_NAME, base, sizeof base, &baseLen, nullptr))) {
            c.baseColumn = reinterpret_cast<const char*>(base);
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

// Whether the blob of the current row's column holds a value, without reading it.
bool HasBlob(SQLHSTMT h, SQLUSMALLINT col) {
    std::uint8_t probe = 0;
    SQLLEN ind = 0;
    // A buffer length of zero asks only for the indicator. For a blob with content the driver
    // answers with a truncation notice, which Check accepts as success.
    const SQLRETURN rc = SQLGetData(h, col, SQL_C_BINARY, &probe, 0, &ind);
    if (rc == SQL_NO_DATA) {
        return false;
    }
    Check(rc, SQL_HANDLE_STMT, h);
    return ind != SQL_NULL_DATA;
}

// The bytes a value read takes in a result: its slot, and its text or blob.
std::size_t ValueBytes(const Variant& v) {
    // A text of 100 bytes counts as 116; numbers, dates and nulls count as the slot alone.
    constexpr std::size_t kSlot = 16;
    switch (v.GetKind()) {
    case Variant::Kind::Text:
        return kSlot + v.AsText().size();
    case Variant::Kind::Bytes:
        return kSlot + v.AsBytes().size();
    default:
        return kSlot;
    }
}

// All rows of a result; the blobs of the deferred columns stay with the database. The rows read count
// against the guard, when one is given.
ResultTable FetchAll(const Stmt& s, detail::DeferredBlobs deferred = {},
                     const detail::Backend::ResultGuard& guard = nullptr) {
    ResultTable r;
    SQLSMALLINT n = 0;
    s.Check(SQLNumResultCols(s.Get(), &n));
    // No columns means the statement gave no result set, as an UPDATE does; hasRows is then not
    // set.
    if (n == 0) {
        return r;
    }
    r.hasRows = true;
    r.SetColumns(DescribeColumns(s, n));
    r.deferred = std::move(deferred);
    const bool deferring = r.deferred.Any();
    for (;;) {
        const SQLRETURN rc = SQLFetch(s.Get());
        if (rc == SQL_NO_DATA) {
            break;
        }
        s.Check(rc);
        std::size_t rowBytes = 0;
        // Cells are read in ascending column order, because many drivers refuse SQLGetData for a
        // column before the last one read.
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
            // A deferred blob leaves a null in its cell and a mark in pending that says whether a
            // value waits in the database. This keeps a blob not yet read apart from a real null.
            if (deferring && r.deferred.columns[i - 1]) {
                r.deferred.pending.push_back(HasBlob(s.Get(), i));
                r.cells.Push(Variant());
                continue;
            }
            const Variant value = ReadCell(s.Get(), i, r.columns[i - 1].type);
            rowBytes += ValueBytes(value);
            r.cells.Push(value);
            // While deferring, pending gets one entry for each cell, blob or not, so that it stays
            // parallel to the cells.
            if (deferring) {
                r.deferred.pending.push_back(false);
            }
        }
        // Counted after each row, before the next fetch. Deferred blobs add nothing to rowBytes.
        detail::Backend::CountResult(guard, r.bytes, rowBytes);
    }
    return r;
}

// Buffers of bound parameters, alive until the statement has run.
struct BoundValue {
    // Byte length of a text or blob, or SQL_NULL_DATA. The driver reads it through its address at
    // execution, not when it is bound.
    SQLLEN indicator = 0;
    SQLBIGINT integer = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    std::string text;
};

// Puts the value into the member of b that fits its kind and binds that member's address, so b
// must neither move nor die before SQLExecute. Blobs are not copied: the driver reads them from
// cv, which must live as long. The kind of the value picks the binding; the column's type matters
// only for nulls and long texts.
void BindValue(const Stmt& s, SQLUSMALLINT index, const ColumnValue& cv, BoundValue& b) {
    const Variant& v = cv.value;
    switch (v.GetKind()) {
    case Variant::Kind::Null: {
        b.indicator = SQL_NULL_DATA;
        // A null has no kind to go by, so the column's type picks the declared SQL type. Declared
        // as text, it could be refused by a column that takes no text, such as a binary one.
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        if (IsBinaryType(cv.type)) {
            cType = SQL_C_BINARY;
            sqlType = SQL_LONGVARBINARY;
        } else if (IsIntegerType(cv.type)) {
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
        } else if (IsFloatType(cv.type)) {
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
        } else if (IsDateType(cv.type)) {
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
        }
        // Only the indicator is bound; with SQL_NULL_DATA in it the driver needs no value buffer.
        s.Check(SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, cType, sqlType, 1, 0, nullptr, 0, &b.indicator));
        return;
    }
    case Variant::Kind::Integer:
        b.integer = v.AsInteger();
        s.Check(
            SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.integer, 0, nullptr));
        return;
    case Variant::Kind::Double:
        b.real = v.AsDouble();
        s.Check(SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.real, 0, nullptr));
        return;
    case Variant::Kind::Date: {
        const DateTime& d = v.AsDate();
        b.timestamp.year = static_cast<SQLSMALLINT>(d.year);
        b.timestamp.month = static_cast<SQLUSMALLINT>(d.month);
        b.timestamp.day = static_cast<SQLUSMALLINT>(d.day);
        b.timestamp.hour = static_cast<SQLUSMALLINT>(d.hour);
        b.timestamp.minute = static_cast<SQLUSMALLINT>(d.minute);
        b.timestamp.second = static_cast<SQLUSMALLINT>(d.second);
        // 19 is the length of "yyyy-MM-dd HH:mm:ss", and the 0 after it declares no digits for
        // fractions of a second.
        s.Check(SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                 &b.timestamp, 0, nullptr));
        return;
    }
    case Variant::Kind::Text: {
        b.text = v.AsText();
        b.indicator = static_cast<SQLLEN>(b.text.size());
        // A text of 4000 bytes still goes as SQL_VARCHAR and one of 4001 as SQL_LONGVARCHAR; the
        // two long text column types use the long form at any length.
        const SQLSMALLINT sqlType = b.text.size() > 4000 || cv.type == adLongVarWChar || cv.type == adLongVarChar
                                        ? SQL_LONGVARCHAR
                                        : SQL_VARCHAR;
        // The declared size is at least 1 because drivers may refuse a size of 0. The indicator
        // still gives the true length, so an empty text arrives empty.
        s.Check(SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                                 std::max<SQLULEN>(b.text.size(), 1), 0, b.text.data(), b.indicator, &b.indicator));
        return;
    }
    case Variant::Kind::Bytes: {
        const Bytes& bytes = v.AsBytes();
        b.indicator = static_cast<SQLLEN>(bytes.size());
        // The const_cast only satisfies the ODBC signature: an input parameter's buffer is read,
        // not written.
        s.Check(SQLBindParameter(s.Get(), index, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                 std::max<SQLULEN>(bytes.size(), 1), 0, const_cast<std::uint8_t*>(bytes.data()),
                                 b.indicator, &b.indicator));
        return;
    }
    }
}

// Gives the empty text for null, and also for bytes, which have no text form.
std::string Text(const Variant& v) {
    return v.ToText().value_or(std::string());
}

// A restriction that is absent, null or empty matches every value. Otherwise the comparison
// ignores case: "users" in the third place keeps a table named "Users".
bool Matches(const std::vector<Variant>& restrictions, std::size_t index, const Variant& value) {
    if (index >= restrictions.size() || restrictions[index].IsNull()) {
        return true;
    }
    const std::string r = Text(restrictions[index]);
    return r.empty() || sql::EqualsNoCase(r, Text(value));
}

// A result table with the named columns taken from an ODBC catalogue result.
ResultTable Project(const ResultTable& in, const std::vector<std::pair<int, std::string>>& columns,
                    const std::function<bool(const std::vector<Variant>&)>& keep) {
    ResultTable out;
    out.hasRows = true;
    // Each pair gives a source position, counted from 0, and the new column name. Position -1, or
    // one past the source's end, makes a column the driver does not supply: it is declared as text
    // unless it has a type, and all its cells are null.
    for (const auto& [index, name] : columns) {
        ColumnInfo c =
            index >= 0 && static_cast<std::size_t>(index) < in.columns.size() ? in.columns[index] : ColumnInfo{};
        c.name = name;
        if (c.type == 0) {
            c.type = adVarWChar;
        }
        out.columns.push_back(c);
    }
    out.cells.SetWidth(out.columns.size());
    const std::size_t n = in.columns.size();
    for (std::size_t row = 0; row < in.RowCount(); ++row) {
        std::vector<Variant> source;
        for (std::size_t column = 0; column < n; ++column) {
            source.push_back(in.cells.Get(row, column));
        }
        // The filter sees the full source row, so its indexes are positions in the ODBC catalogue
        // result, not in the projected columns.
        if (!keep(source)) {
            continue;
        }
        for (const auto& [index, name] : columns) {
            out.cells.Push(index >= 0 && static_cast<std::size_t>(index) < n ? source[index] : Variant());
        }
    }
    return out;
}

} // namespace

// Connects with an ODBC connection string and gives back a backend that owns the connection. Every
// failure raises.
std::unique_ptr<OdbcBackend> OdbcBackend::Open(const std::string& connectionString) {
    SQLHENV env = Environment();
    if (env == SQL_NULL_HENV) {
        Raise(kErrFail, "ODBC 驱动程序管理器无法加载。");
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env);
    // The login time-out only takes effect when it is set before connecting.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    // The ODBC call takes a pointer to mutable characters, hence the copy.
    std::string in = connectionString;
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLen = 0;
    // With SQL_DRIVER_NOPROMPT the driver shows no dialog; a connection string that lacks
    // something fails instead.
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), static_cast<SQLSMALLINT>(in.size()), out,
                         sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!Ok(rc)) {
        // No backend owns the handle yet, so it is freed here. The diagnostic lives in the handle
        // and has to be read before that, which is why RaiseDiag runs first and its exception is
        // passed on.
        try {
            RaiseDiag(SQL_HANDLE_DBC, dbc);
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            throw;
        }
    }
    std::unique_ptr<OdbcBackend> backend(new OdbcBackend(dbc));
    SQLCHAR quote[8] = {};
    SQLSMALLINT quoteLen = 0;
    // A driver that cannot quote identifiers answers with a blank; m_quote then keeps its initial
    // value.
    if (Ok(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLen)) && quote[0] != ' ' &&
        quote[0] != 0) {
        backend->m_quote = reinterpret_cast<const char*>(quote);
    }
    return backend;
}

OdbcBackend::~OdbcBackend() {
    // ODBC refuses to free a connection handle that is still connected, so the disconnect comes
    // first.
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
}

// Converts the time left until the deadline into the driver's whole seconds. 1.2 seconds left give
// 2. A deadline already passed gives 1 and not 0, because 0 would mean no time-out at all.
SQLULEN OdbcBackend::TimeoutSeconds() const {
    if (!m_deadline) {
        return 0;
    }
    const auto left = std::chrono::ceil<std::chrono::seconds>(*m_deadline - std::chrono::steady_clock::now());
    return static_cast<SQLULEN>(std::max<std::chrono::seconds::rep>(left.count(), 1));
}

// Meant for a thread other than the one running the statement. Holding the lock during SQLCancel
// keeps the handle from being freed meanwhile. The flag outlasts the call: a Stmt constructed
// while it is set raises kErrTimeout at once.
void OdbcBackend::InterruptNow() {
    const std::lock_guard<std::mutex> hold(m_running.mutex);
    m_running.interrupted = true;
    if (m_running.handle != SQL_NULL_HSTMT) {
        SQLCancel(m_running.handle);
    }
}

bool OdbcBackend::StoppedByDeadline() const {
    return m_deadline && std::chrono::steady_clock::now() >= *m_deadline;
}

// Encloses a name in the driver's quote character and doubles that character inside it: with a
// backtick, a`b becomes `a``b`. Without the doubling the name would end early and its rest would
// be read as SQL.
std::string OdbcBackend::QuoteName(const std::string& name) const {
    std::string out = m_quote;
    for (char c : name) {
        out += c;
        if (std::string(1, c) == m_quote) {
            out += c;
        }
    }
    return out + m_quote;
}

void OdbcBackend::Execute(const std::string& sql, long* recordsAffected) {
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    std::string text = sql;
    const SQLRETURN rc =
        SQLExecDirect(s.Get(), reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    // In ODBC 3 an UPDATE or DELETE that touches no row returns SQL_NO_DATA. That is no error and
    // counts as 0 rows.
    if (rc != SQL_NO_DATA) {
        s.Check(rc);
    }
    if (recordsAffected != nullptr) {
        // Drivers report -1 when they do not know the number of rows; the caller gets 0 for that
        // too.
        SQLLEN count = 0;
        *recordsAffected =
            rc != SQL_NO_DATA && Ok(SQLRowCount(s.Get(), &count)) && count > 0 ? static_cast<long>(count) : 0;
    }
}

ResultTable OdbcBackend::Query(const std::string& sql) {
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    std::string text = sql;
    const sql::Tokens sig = sql::Significant(sql::Lex(sql));
    // Only a statement that starts with SELECT is prepared and considered for deferral. Any other,
    // a procedure call for instance, runs directly and brings its blobs along with the rows.
    if (sig.empty() || !sig[0].IsWord("SELECT")) {
        const SQLRETURN rc =
            SQLExecDirect(s.Get(), reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
        if (rc == SQL_NO_DATA) {
            return {};
        }
        s.Check(rc);
        return FetchAll(s, {}, m_resultGuard);
    }
    // A query's columns are known before it runs: its blobs can be left behind when its rows carry the
    // key that finds them again. The key is asked for now, while the connection has no pending result.
    s.Check(SQLPrepare(s.Get(), reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())));
    detail::DeferredBlobs deferred;
    SQLSMALLINT n = 0;
    if (Ok(SQLNumResultCols(s.Get(), &n)) && n > 0) {
        try {
            deferred = PlanDeferral(DescribeColumns(s, n));
        } catch (const Error&) {
            deferred = {}; // the driver cannot tell before the query runs: the blobs come with the rows
        }
    }
    const SQLRETURN rc = SQLExecute(s.Get());
    if (rc == SQL_NO_DATA) {
        return {};
    }
    s.Check(rc);
    return FetchAll(s, std::move(deferred), m_resultGuard);
}

// Decides which blobs of a result may stay in the database. They must belong to one table, that of
// the first blob column, and the result must hold every key column of it. For an id and a photo
// column of a table keyed by id, keyColumns is {0} and columns is {false, true}. An empty plan
// means that all blobs are read with their rows.
detail::DeferredBlobs OdbcBackend::PlanDeferral(const std::vector<ColumnInfo>& columns) {
    // Both base names are needed because ReadDeferred builds its SELECT from them; an alias would
    // not name a real column.
    auto isBlob = [](const ColumnInfo& c) {
        return IsBinaryType(c.type) && !c.baseTable.empty() && !c.baseColumn.empty();
    };
    const auto first = std::find_if(columns.begin(), columns.end(), isBlob);
    if (first == columns.end()) {
        return {};
    }
    detail::DeferredBlobs deferred;
    deferred.table = first->baseTable;
    for (const std::string& key : KeyColumns(deferred.table)) {
        const auto at = std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo& c) {
            return sql::EqualsNoCase(c.baseTable, deferred.table) &&
                   sql::EqualsNoCase(c.baseColumn.empty() ? c.name : c.baseColumn, key);
        });
        // Part of a key could match several rows, so one missing key column gives up the whole
        // plan.
        if (at == columns.end()) {
            return {};
        }
        deferred.keyColumns.push_back(static_cast<std::size_t>(at - columns.begin()));
        deferred.keyNames.push_back(key);
    }
    // The table has neither a primary key nor a named unique index, so nothing could find the row
    // again.
    if (deferred.keyColumns.empty()) {
        return {};
    }
    for (const ColumnInfo& c : columns) {
        // Blobs of other joined tables are not marked and are read at once, since this key does
        // not identify their rows.
        deferred.columns.push_back(isBlob(c) && sql::EqualsNoCase(c.baseTable, deferred.table));
    }
    deferred.source = Serial();
    return deferred;
}

// Fetches one blob left behind by Query, with a statement such as SELECT "photo" FROM "t" WHERE
// "id"=?, whose key values come from the row's own cells. The value is the one stored now, which
// may differ from what was there when the query ran.
Variant OdbcBackend::ReadDeferred(const ResultTable& table, std::size_t row, std::size_t column) {
    const detail::DeferredBlobs& deferred = table.deferred;
    std::string sql = "SELECT " + QuoteName(table.columns[column].baseColumn) + " FROM " + QuoteName(deferred.table);
    std::vector<ColumnValue> keys;
    for (std::size_t k = 0; k < deferred.keyColumns.size(); ++k) {
        sql += (k == 0 ? " WHERE " : " AND ") + QuoteName(deferred.keyNames[k]) + "=?";
        const std::size_t at = deferred.keyColumns[k];
        keys.push_back({deferred.keyNames[k], table.columns[at].type, table.cells.Get(row, at)});
    }
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    s.Check(SQLPrepare(s.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size())));
    // Sized once and never grown: the driver keeps the addresses of these buffers, and a
    // reallocation would leave it with dangling ones.
    std::vector<BoundValue> buffers(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        BindValue(s, static_cast<SQLUSMALLINT>(i + 1), keys[i], buffers[i]);
    }
    s.Check(SQLExecute(s.Get()));
    const SQLRETURN rc = SQLFetch(s.Get());
    // A row that is gone raises instead of giving null, so the caller cannot mistake it for an
    // empty blob.
    if (rc == SQL_NO_DATA) {
        Raise(kErrFail, "找不到要读取的行。它可能已在最后一次读取后被删除。");
    }
    s.Check(rc);
    return ReadCell(s.Get(), 1, table.columns[column].type);
}

// ODBC has no call to start a transaction: with autocommit off, the next statement opens one, and
// it lasts until EndTransaction.
void OdbcBackend::Begin() {
    Check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, m_dbc);
}

// Shared end of Commit and Rollback. Autocommit is asked for again before the outcome is checked,
// so a raise does not skip undoing what Begin switched.
void OdbcBackend::EndTransaction(SQLSMALLINT completion) {
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion);
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    Check(rc, SQL_HANDLE_DBC, m_dbc);
}

void OdbcBackend::Commit() {
    EndTransaction(SQL_COMMIT);
}

void OdbcBackend::Rollback() {
    EndTransaction(SQL_ROLLBACK);
}

// Runs a statement whose question marks are filled from params in order and returns the number of
// rows affected. The first mark takes params[0], which ODBC calls parameter 1.
long OdbcBackend::ExecuteBound(const std::string& sql, const std::vector<ColumnValue>& params) {
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    std::string text = sql;
    s.Check(SQLPrepare(s.Get(), reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())));
    std::vector<BoundValue> buffers(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        BindValue(s, static_cast<SQLUSMALLINT>(i + 1), params[i], buffers[i]);
    }
    const SQLRETURN rc = SQLExecute(s.Get());
    if (rc == SQL_NO_DATA) {
        return 0;
    }
    s.Check(rc);
    SQLLEN count = 0;
    return Ok(SQLRowCount(s.Get(), &count)) && count > 0 ? static_cast<long>(count) : 0;
}

std::int64_t OdbcBackend::Insert(const std::string& table, const std::vector<ColumnValue>& values) {
    std::string names;
    std::string marks;
    // Names and marks grow in the same loop, so the n-th mark belongs to the n-th name: two values
    // give VALUES (?,?).
    for (const ColumnValue& v : values) {
        names += (names.empty() ? "" : ",") + QuoteName(v.column);
        marks += marks.empty() ? "?" : ",?";
    }
    ExecuteBound("INSERT INTO " + QuoteName(table) + " (" + names + ") VALUES (" + marks + ")", values);
    return 0;
}

// Builds the WHERE text and appends its values to params, after whatever is there already. A null
// becomes IS NULL and adds no parameter, because "=" with a null is never true in SQL: a=1 and
// b=null give two conditions but one parameter. An empty list gives no clause at all, so the
// statement then covers the whole table.
std::string OdbcBackend::WhereClause(const std::vector<ColumnValue>& where, std::vector<ColumnValue>& params) const {
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += (i == 0 ? " WHERE " : " AND ") + QuoteName(where[i].column);
        if (where[i].value.IsNull()) {
            sql += " IS NULL";
        } else {
            sql += "=?";
            params.push_back(where[i]);
        }
    }
    return sql;
}

long OdbcBackend::Update(const std::string& table, const std::vector<ColumnValue>& values,
                         const std::vector<ColumnValue>& where) {
    std::string sql = "UPDATE " + QuoteName(table) + " SET ";
    std::vector<ColumnValue> params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i == 0 ? "" : ",") + QuoteName(values[i].column) + "=?";
        params.push_back(values[i]);
    }
    // Marks are matched by position, so the SET values must be in params before the condition's
    // values are appended.
    sql += WhereClause(where, params);
    return ExecuteBound(sql, params);
}

long OdbcBackend::Count(const std::string& table, const std::vector<ColumnValue>& where) {
    std::vector<ColumnValue> params;
    std::string sql = "SELECT COUNT(*) FROM " + QuoteName(table) + WhereClause(where, params);
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    s.Check(SQLPrepare(s.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size())));
    std::vector<BoundValue> buffers(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        BindValue(s, static_cast<SQLUSMALLINT>(i + 1), params[i], buffers[i]);
    }
    s.Check(SQLExecute(s.Get()));
    // COUNT(*) without grouping yields exactly one row, so even SQL_NO_DATA is treated as a
    // failure here.
    s.Check(SQLFetch(s.Get()));
    return static_cast<long>(ReadCell(s.Get(), 1, adInteger).ToInteger().value_or(0));
}

// Finds the columns that identify a row: the primary key if the driver reports one, otherwise the
// first named unique index. The result is empty when there is neither.
std::vector<std::string> OdbcBackend::KeyColumns(const std::string& table) {
    std::string name = table;
    {
        // The inner scope closes this statement before the next one opens, so the connection has
        // no pending result from it.
        Stmt s(m_dbc, TimeoutSeconds(), m_running);
        s.Check(SQLPrimaryKeys(s.Get(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                               static_cast<SQLSMALLINT>(name.size())));
        const ResultTable keys = FetchAll(s);
        std::vector<std::pair<long long, std::string>> ordered;
        for (std::size_t row = 0; row < keys.RowCount(); ++row) {
            // In this catalogue result column 4 is the position within the key and column 3 the
            // name. Sorting the pairs restores the key's own order, whatever order the rows came
            // in.
            ordered.emplace_back(keys.cells.Get(row, 4).ToInteger().value_or(0), Text(keys.cells.Get(row, 3)));
        }
        std::sort(ordered.begin(), ordered.end());
        if (!ordered.empty()) {
            std::vector<std::string> cols;
            for (auto& [seq, col] : ordered) {
                cols.push_back(col);
            }
            return cols;
        }
    }
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    s.Check(SQLStatistics(s.Get(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                          static_cast<SQLSMALLINT>(name.size()), SQL_INDEX_UNIQUE, SQL_QUICK));
    const ResultTable stats = FetchAll(s);
    std::string index;
    std::vector<std::string> cols;
    const std::size_t n = stats.columns.size();
    // Column 5 is the index name and column 8 the column name, so a result with fewer than nine
    // columns is not read.
    for (std::size_t row = 0; row < stats.RowCount() && n >= 9; ++row) {
        const std::string rowIndex = Text(stats.cells.Get(row, 5));
        // Rows without an index name describe the table itself, not an index.
        if (rowIndex.empty()) {
            continue;
        }
        if (index.empty()) {
            index = rowIndex;
        }
        // Only the first index counts. Columns of a second unique index would make a mixed key
        // that belongs to neither.
        if (rowIndex == index) {
            cols.push_back(Text(stats.cells.Get(row, 8)));
        }
    }
    return cols;
}

// Answers a schema request from the ODBC catalogue functions, renaming and reordering their
// columns. Tables and columns are fetched whole and filtered here by restrictions 2 and 3;
// restrictions 0 and 1 are not applied. A schema other than the three handled raises.
ResultTable OdbcBackend::Schema(long schema, const std::vector<Variant>& restrictions) {
    Stmt s(m_dbc, TimeoutSeconds(), m_running);
    if (schema == adSchemaTables) {
        s.Check(SQLTables(s.Get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
        const ResultTable raw = FetchAll(s);
        return Project(raw,
                       {{0, "TABLE_CATALOG"},
                        {1, "TABLE_SCHEMA"},
                        {2, "TABLE_NAME"},
                        {3, "TABLE_TYPE"},
                        {-1, "TABLE_GUID"},
                        {4, "DESCRIPTION"}},
                       [&](const std::vector<Variant>& row) {
                           // Position 2 is the table name in both the restrictions and the row;
                           // position 3 is the table type here and the column name in the columns
                           // schema.
                           return Matches(restrictions, 2, row[2]) && Matches(restrictions, 3, row[3]);
                       });
    }
    if (schema == adSchemaColumns) {
        s.Check(SQLColumns(s.Get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
        ResultTable raw = FetchAll(s);
        const std::size_t n = raw.columns.size();
        // The driver reports its own SQL type codes, which are replaced before projecting so that
        // DATA_TYPE speaks the field types: SQL_INTEGER becomes adInteger. A null type reads as 0
        // and ends up as adVarChar.
        for (std::size_t row = 0; row < raw.RowCount() && n > 4; ++row) {
            const Variant type = raw.cells.Get(row, 4);
            raw.cells.Set(row, 4, Variant(FieldTypeOfSql(static_cast<SQLSMALLINT>(type.ToInteger().value_or(0)))));
        }
        return Project(raw,
                       {{0, "TABLE_CATALOG"},
                        {1, "TABLE_SCHEMA"},
                        {2, "TABLE_NAME"},
                        {3, "COLUMN_NAME"},
                        {16, "ORDINAL_POSITION"},
                        {-1, "COLUMN_HASDEFAULT"},
                        {12, "COLUMN_DEFAULT"},
                        {10, "IS_NULLABLE"},
                        {4, "DATA_TYPE"},
                        {6, "CHARACTER_MAXIMUM_LENGTH"}},
                       [&](const std::vector<Variant>& row) {
                           return Matches(restrictions, 2, row[2]) && Matches(restrictions, 3, row[3]);
                       });
    }
    if (schema == adSchemaPrimaryKeys) {
        std::string table = restrictions.size() > 2 ? Text(restrictions[2]) : std::string();
        // Here the driver itself narrows the result to the table, so the projection keeps each row
        // it gets.
        s.Check(SQLPrimaryKeys(s.Get(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(table.data()),
                               static_cast<SQLSMALLINT>(table.size())));
        const ResultTable raw = FetchAll(s);
        return Project(raw,
                       {{0, "TABLE_CATALOG"},
                        {1, "TABLE_SCHEMA"},
                        {2, "TABLE_NAME"},
                        {3, "COLUMN_NAME"},
                        {4, "ORDINAL"},
                        {5, "PK_NAME"}},
                       [](const std::vector<Variant>&) { return true; });
    }
    RaiseCode(kErrFeatureNotAvailable);
}

} // namespace ado::odbc
