/*
 * Runs SQL, batches, blob writes and schema reads over one ado connection and keeps the text of a
 * failure in m_strError. Connect stores the parameters, builds the connection string from them and
 * opens the connection, which the other calls share until Close drops it. The query helpers open
 * their recordsets through OpenWith, while blob and record writes are built and applied by the
 * functions of BlobWrite, which work on this object in turn. Prepared reads are separate objects
 * holding a reference to the database, so it must outlive them.
 */
#include "common/db/CAdoDatabase.h"

#include "common/db/BlobWrite.h"
#include "common/db/RequestFields.h"
#include "common/text/CFuncString.h"
#include "platform/ado/PreparedQuery.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/core/WorkMonitor.h"

#include <cstdio>

namespace {

// Ends in an ASCII colon, while kRecordCauseForm ends in a full-width one. Merging the two would
// change the messages of DoWriteRecord.
constexpr const char* kCauseForm = "错误原因:";
constexpr const char* kConnectForm = "连接失败!错误原因:";
constexpr const char* kRecordCauseForm = "错误原因：";
constexpr const char* kNoRecordId = "记录没有WID";
constexpr std::uint32_t kDispatchErrorFirst = 0x80040201;
constexpr std::uint32_t kDispatchErrorLast = 0x8004FFFF;
constexpr std::uint32_t kDispatchErrorBase = 0x80040200;

// Bytes outside a to z stay as they are, so multi-byte UTF-8 characters pass through whole.
std::string UpperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// The description is left empty, which makes ErrorCause look up the system's message for the code.
ado::Error NoConnection() {
    return ado::Error(ado::kErrPointer, "");
}

// The text of a field, or the conversion failure as an error.
bool FieldText(const ado::RecordsetPtr& rs, long index, std::string& out, ado::Error& error) {
    const ado::Variant v = rs->GetCollect(index);
    bool converted = true;
    // The output is overwritten even when the conversion fails, so callers must go by the result
    // and not by the text.
    out = CFuncString::VariantToString(v, &converted);
    if (!converted) {
        error = ado::Error(ado::kErrTypeMismatch, ado::SystemMessageOf(ado::kErrTypeMismatch));
        return false;
    }
    return true;
}

} // namespace

// Takes the first source that has a text: the error's own description, the system's message for
// its code, and at last the code itself as a number.
std::string CAdoDatabase::ErrorCause(const ado::Error& error) {
    if (!error.GetDescription().empty()) {
        return error.GetDescription();
    }
    std::string message = ado::SystemMessageOf(error.GetCode());
    // One line end is cut off, so that the cause can stand inside a longer message, as in
    // RunBatch. A message that was nothing but a line end becomes empty and falls through to the
    // number.
    if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) {
        message.resize(message.size() - 2);
    } else if (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    if (!message.empty()) {
        return message;
    }
    const auto code = static_cast<std::uint32_t>(error.GetCode());
    char buf[64];
    // The code 0x80040205 lies in the range and gives "IDispatch error #5"; 0x80004005 lies below
    // it and gives "Unknown error 0x80004005".
    if (code >= kDispatchErrorFirst && code <= kDispatchErrorLast) {
        std::snprintf(buf, sizeof buf, "IDispatch error #%d", static_cast<int>(code - kDispatchErrorBase));
    } else {
        std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    }
    return buf;
}

void CAdoDatabase::SetError(const ado::Error& error) {
    m_strError = kCauseForm + ErrorCause(error);
}

// The reason goes to the caller's string, when one is given, and not to m_strError.
bool CAdoDatabase::CreateAccessFile(const std::string& path, std::string* cause) {
    ado::Error error;
    if (ado::Connection::CreateDatabaseFile(path, &error)) {
        return true;
    }
    if (cause != nullptr) {
        *cause = ErrorCause(error);
    }
    return false;
}

bool CAdoDatabase::Connect(int iDbType, std::string strSource, std::string strCatalog, std::string strUser,
                           std::string strPassword) {
    m_iDbType = iDbType;
    m_strSource = std::move(strSource);
    m_strCatalog = std::move(strCatalog);
    m_strUser = std::move(strUser);
    m_strPassword = std::move(strPassword);
    if (!m_pConnection) {
        m_pConnection = ado::Connection::Create();
    }
    // A connection that is already open is kept and counts as success, although the members now
    // hold the new parameters. To reach another source, call Close first.
    if (m_pConnection->GetState() == ado::adStateOpen) {
        return true;
    }
    // The string is built from the members as they stand now, so m_bSharedInProcess and
    // m_bReadersBeside must be set before this call. User and password travel beside the string
    // and are not part of it.
    if (m_pConnection->Open(BuildConnectionString(), m_strUser, m_strPassword, ado::adOptionUnspecified)) {
        return true;
    }
    m_strError = kConnectForm + ErrorCause(m_pConnection->GetLastError());
    return false;
}

std::string CAdoDatabase::BuildConnectionString() const {
    const std::string jet =
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_strSource + ";Persist Security Info=False";
    switch (m_iDbType) {
    case kDbJet:
        return jet;
    case kDbSqlServer:
        return "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=" + m_strCatalog +
               ";Data Source=" + m_strSource;
    case kDbOracle:
        return "Provider=MSDAORA.1;Data Source=" + m_strSource + ";Persist Security Info=True";
    case kDbAccessOdbc:
        // The password chooses the road for this kind: with one, the ODBC driver opens the file;
        // without one, the Jet string does. In the driver's string, m_bSharedInProcess takes
        // precedence over m_bReadersBeside, and with neither set the file is opened with
        // Exclusive=1.
        if (!m_strPassword.empty()) {
            return "DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + m_strSource +
                   (m_bSharedInProcess ? ";Exclusive=Process;"
                                       : (m_bReadersBeside ? ";Exclusive=Readers;" : ";Exclusive=1;"));
        }
        return jet;
    default:
        // An unknown kind gives an empty string, which Connect still hands to Open.
        return {};
    }
}

// The parameters are captured as copies and not through this object, so the returned function can
// be called after the object is gone, and later changes to the members do not reach it.
std::function<std::unique_ptr<CAdoDatabase>()> CAdoDatabase::SecondConnection() const {
    return [kind = m_iDbType, source = m_strSource, catalog = m_strCatalog, user = m_strUser, password = m_strPassword,
            shared = m_bSharedInProcess, readers = m_bReadersBeside] {
        auto db = std::make_unique<CAdoDatabase>();
        // Both flags go in before Connect because the connection string depends on them.
        db->m_bSharedInProcess = shared;
        db->m_bReadersBeside = readers;
        if (!db->Connect(kind, source, catalog, user, password)) {
            // A failed connection gives a null pointer; its message is lost with the discarded
            // object.
            return std::unique_ptr<CAdoDatabase>();
        }
        return db;
    };
}

void CAdoDatabase::RefreshConnectionString() {
    // Connect builds its own string and does not read this stored copy.
    m_strConnectionString = BuildConnectionString();
}

// Harmless when repeated. As the pointer is dropped too, the next Connect makes a new connection
// object, and that is how AdoPreparedRead notices that it must prepare again.
void CAdoDatabase::Close() {
    if (!m_pConnection) {
        return;
    }
    if (m_pConnection->GetState() == ado::adStateOpen) {
        m_pConnection->Close();
    }
    m_pConnection.reset();
}

bool CAdoDatabase::IsOpen() const {
    return m_pConnection && m_pConnection->GetState() == ado::adStateOpen;
}

void CAdoDatabase::LendTo(std::thread::id thread) {
    if (m_pConnection) {
        m_pConnection->LendTo(thread);
    }
}

void CAdoDatabase::Interrupt() {
    if (m_pConnection) {
        m_pConnection->Interrupt();
    }
}

bool CAdoDatabase::OpenWith(const std::string& strSql, const ado::RecordsetPtr& pRecordset, long cursorType,
                            long options) {
    if (!m_pConnection || !pRecordset) {
        SetError(NoConnection());
        return false;
    }
    // The optimistic lock leaves the recordset open to changes, so a row can be added to it; a
    // read-only lock would refuse AddNew.
    if (!pRecordset->Open(strSql, m_pConnection, cursorType, ado::adLockOptimistic, options)) {
        SetError(pRecordset->GetLastError());
        return false;
    }
    return true;
}

bool CAdoDatabase::DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) {
    return OpenWith(strSql, pRecordset, ado::adOpenStatic, ado::adCmdText);
}

// The rows can be walked once, from first to last, which spares the static copy that
// DoOpenRecordset asks for. Code that needs a row count or a way back must use the other one.
bool CAdoDatabase::DoOpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) {
    return OpenWith(strSql, pRecordset, ado::adOpenForwardOnly, ado::adCmdUnknown);
}

// A query kept prepared on the connection; where the connection keeps none, its text with the values written in.
class AdoPreparedRead : public PreparedRead {
public:
    AdoPreparedRead(CAdoDatabase& db, std::string sql) : m_db(db), m_sql(std::move(sql)) {}

    bool Run(const std::vector<ado::Variant>& values) override {
        // Once the text road has been taken it stays for the life of this object: later runs go
        // straight to it and do not try to prepare again.
        if (m_byText) {
            return m_byText->Run(values);
        }
        if (m_query.IsPrepared()) {
            m_query.Finish(); // no row of the run before stays current, whatever this one meets
        }
        // Prepared at the first run, and again on a connection opened since.
        if (!m_query.IsPrepared() || m_preparedOn != m_db.m_pConnection) {
            if (!m_db.m_pConnection) {
                m_db.SetError(NoConnection());
                return false;
            }
            m_preparedOn = m_db.m_pConnection;
            if (!m_query.Prepare(m_sql, m_preparedOn)) {
                // A connection without prepared queries is the one case that leads to the text
                // road. Any other failure of Prepare is reported and ends the run.
                if (m_query.GetLastError().GetCode() != ado::kErrFeatureNotAvailable) {
                    m_db.SetError(m_query.GetLastError());
                    return false;
                }
                // The base class is named on purpose. A plain virtual call would come back to
                // CAdoDatabase::DoPrepareRead and make another AdoPreparedRead, which would meet
                // the same refusal, and so on without end.
                m_byText = m_db.CDataAccess::DoPrepareRead(m_sql);
                return m_byText->Run(values);
            }
        }
        return Told(m_query.Run(values));
    }
    // From here on the accessors ask whichever reader Run settled on, so Run has to come before
    // them.
    bool IsEOF() const override { return m_byText ? m_byText->IsEOF() : m_query.IsEOF(); }
    bool MoveNext() override { return m_byText ? m_byText->MoveNext() : Told(m_query.MoveNext()); }
    void Finish() override {
        if (m_byText) {
            m_byText->Finish();
        } else if (m_query.IsPrepared()) {
            m_query.Finish();
        }
    }
    ado::Variant Value(long column) override { return m_byText ? m_byText->Value(column) : m_query.GetCollect(column); }
    ado::Variant::Kind KindOf(long column) override {
        return m_byText ? m_byText->KindOf(column) : m_query.GetKind(column);
    }
    // The view owns no bytes; what must outlast the current row has to be copied.
    std::string_view Bytes(long column) override {
        return m_byText ? m_byText->Bytes(column) : m_query.GetBytesInPlace(column);
    }

private:
    // Passes the query's error on to the database, so that callers find it in the same place
    // whichever road was taken.
    bool Told(bool ok) {
        if (!ok) {
            m_db.SetError(m_query.GetLastError());
        }
        return ok;
    }

    CAdoDatabase& m_db;
    std::string m_sql;
    ado::PreparedQuery m_query;
    // Kept as an owning pointer and not as a bare address: the old connection object stays alive,
    // so a new one cannot appear at the same address and pass for it in Run.
    ado::ConnectionPtr m_preparedOn;
    std::unique_ptr<PreparedRead> m_byText;
};

std::unique_ptr<PreparedRead> CAdoDatabase::DoPrepareRead(std::string strSql) {
    return std::make_unique<AdoPreparedRead>(*this, std::move(strSql));
}

bool CAdoDatabase::DoExecute(std::string strSql) {
    if (!m_pConnection) {
        SetError(NoConnection());
        return false;
    }
    // The count is not passed on: a statement that changes no rows is a success.
    long affected = 0;
    if (!m_pConnection->Execute(strSql, &affected, ado::adCmdText)) {
        SetError(m_pConnection->GetLastError());
        return false;
    }
    return true;
}

bool CAdoDatabase::UpgradeFileFormat() {
    if (m_iDbType != kDbJet && m_iDbType != kDbAccessOdbc) {
        return true; // a server database has no file of ours
    }
    if (!m_pConnection) {
        SetError(NoConnection());
        return false;
    }
    if (!m_pConnection->UpgradeFileFormat()) {
        SetError(m_pConnection->GetLastError());
        return false;
    }
    return true;
}

bool CAdoDatabase::DoExecuteBatch(const std::vector<std::string>& arrStatements) {
    return RunBatch(arrStatements, nullptr);
}

bool CAdoDatabase::ExecuteBatchReporting(const std::vector<std::string>& arrStatements, ui::WorkMonitor* monitor) {
    return RunBatch(arrStatements, monitor);
}

// Unlike ApplyBlobWrite, this begins a transaction without asking whether one is running. If
// BeginTrans refuses, no statement is run.
bool CAdoDatabase::RunBatch(const std::vector<std::string>& arrStatements, ui::WorkMonitor* monitor) {
    if (!m_pConnection) {
        SetError(NoConnection());
        return false;
    }
    if (!m_pConnection->BeginTrans()) {
        SetError(m_pConnection->GetLastError());
        return false;
    }
    // Holds the statement last tried, for the message below. After a refused commit that is the
    // last one of the list, and for an empty list it stays empty.
    std::string current;
    bool ok = true;
    int shown = -1;
    for (std::size_t i = 0; i < arrStatements.size(); ++i) {
        current = arrStatements[i];
        if (!m_pConnection->Execute(current, nullptr, ado::adCmdText)) {
            ok = false;
            break;
        }
        if (monitor != nullptr) {
            // Three statements give 33, 66 and 100. With 1000 statements the position is set 101
            // times, for 0 to 100, while Tick still follows each statement that succeeded. The
            // division is safe from zero because an empty list does not enter the loop.
            const int percent = static_cast<int>((i + 1) * 100 / arrStatements.size());
            if (percent != shown) {
                shown = percent;
                monitor->SetPos(percent);
            }
            monitor->Tick();
        }
    }
    // A failed statement skips the commit; both kinds of failure then share the path below.
    if (ok && m_pConnection->CommitTrans()) {
        return true;
    }
    // The message is put together before the roll-back, while the connection's last error is still
    // that of the statement or commit that failed.
    m_strError = kCauseForm + ErrorCause(m_pConnection->GetLastError()) + "\nSQL:" + current;
    if (m_pConnection->InTransaction()) {
        // The failure above is the one told; a roll-back that fails as well still commits nothing.
        (void)m_pConnection->RollbackTrans();
    }
    return false;
}

bool CAdoDatabase::DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) {
    const std::optional<BlobRequest> request = ParseBlobRequest(strSpec);
    // A request that cannot be parsed is refused before a transaction begins, so the database is
    // untouched.
    if (!request) {
        m_strError = kBlobPartsWrong;
        return false;
    }
    if (const std::optional<std::string> failure = ApplyBlobWrite(*this, BlobWriteOf(*request, pBytes))) {
        m_strError = kCauseForm + *failure;
        return false;
    }
    return true;
}

bool CAdoDatabase::DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) {
    const std::optional<BlobWrite> write = RecordWrite(rows);
    // The same holds for a record without its WID: without it there is no telling which old row to
    // delete.
    if (!write) {
        m_strError = std::string(kRecordCauseForm) + kNoRecordId;
        return false;
    }
    if (const std::optional<std::string> failure = ApplyBlobWrite(*this, *write, monitor)) {
        m_strError = kRecordCauseForm + *failure;
        return false;
    }
    return true;
}

// Null means that the query failed and that OpenWith has already stored the reason, so callers
// just return. The static cursor lets GetRecordCount learn the number of rows.
ado::RecordsetPtr CAdoDatabase::OpenOwn(const std::string& strSql) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!OpenWith(strSql, rs, ado::adOpenStatic, ado::adCmdText)) {
        return nullptr;
    }
    return rs;
}

// An empty result can stand for a failed query, a query without rows or a first field that is
// empty.
std::string CAdoDatabase::QueryValue(std::string strSql) {
    std::string result;
    // Only the first row is read: the others are never fetched.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!OpenWith(strSql, rs, ado::adOpenForwardOnly, ado::adCmdText)) {
        return result;
    }
    if (!rs->IsEOF()) {
        ado::Error error;
        std::string text;
        if (FieldText(rs, 0, text, error)) {
            result = std::move(text);
        } else {
            SetError(error);
        }
    }
    rs->Close();
    return result;
}

int CAdoDatabase::GetRecordCount(std::string strSql) {
    ado::RecordsetPtr rs = OpenOwn(strSql);
    if (!rs) {
        return 0;
    }
    const long count = rs->GetRecordCount();
    rs->Close();
    // ADO gives -1 for a count it cannot tell. That becomes 0, the same answer as for a failed
    // query or an empty result.
    return count < 0 ? 0 : static_cast<int>(count);
}

void CAdoDatabase::QueryFirstRow(std::string strSql, std::vector<std::string>& arrValues) {
    arrValues.clear();
    ado::RecordsetPtr rs = OpenOwn(strSql);
    if (!rs) {
        return;
    }
    if (!rs->IsEOF()) {
        for (long i = 0; i < rs->GetFieldCount(); ++i) {
            ado::Error error;
            std::string text;
            if (!FieldText(rs, i, text, error)) {
                SetError(error);
                // The values read so far are kept: if the third field cannot be converted, the
                // caller gets two values. The vector can therefore be shorter than the row, and it
                // is empty when there is no row.
                break;
            }
            arrValues.push_back(std::move(text));
        }
    }
    rs->Close();
}

void CAdoDatabase::QueryColumn(std::string strSql, std::vector<std::string>& arrValues) {
    arrValues.clear();
    ado::RecordsetPtr rs = OpenOwn(strSql);
    if (!rs) {
        return;
    }
    // CollectFirstColumn tells success or failure but no cause. The recordset's own error is used
    // when it has one; otherwise the conversion must have failed. Values gathered before the
    // failure stay in the vector.
    if (!CollectFirstColumn(rs, arrValues)) {
        SetError(rs->GetLastError().IsSet()
                     ? rs->GetLastError()
                     : ado::Error(ado::kErrTypeMismatch, ado::SystemMessageOf(ado::kErrTypeMismatch)));
    }
    rs->Close();
}

void CAdoDatabase::QueryRows(std::string strSql, std::vector<std::string>& arrRows) {
    arrRows.clear();
    ado::RecordsetPtr rs = OpenOwn(strSql);
    if (!rs) {
        return;
    }
    while (!rs->IsEOF()) {
        std::string row;
        for (long i = 0; i < rs->GetFieldCount(); ++i) {
            ado::Error error;
            std::string text;
            if (!FieldText(rs, i, text, error)) {
                SetError(error);
                // The row being built is dropped, while the complete rows before it remain.
                rs->Close();
                return;
            }
            // The bar goes in only after a non-empty row text: empty leading fields leave no trace.
            if (!row.empty()) {
                row += '|';
            }
            // The fields "", "a", "" and "b" give "a||b": the empty field in the middle keeps its
            // place and the leading one does not, so a part's position need not be its column
            // number.
            row += text;
        }
        arrRows.push_back(std::move(row));
        rs->MoveNext();
    }
    rs->Close();
}

// The last two lists run in parallel: entry i of arrColumnTables names the table that owns entry i
// of arrColumns. Table and column names come back in upper case.
void CAdoDatabase::GetSchema(std::vector<std::string>& arrTables, std::vector<std::string>& arrColumnTables,
                             std::vector<std::string>& arrColumns, std::string strFilter) {
    arrTables.clear();
    arrColumnTables.clear();
    arrColumns.clear();
    // The filter is a comma-separated list with its quotes, such as 'AD02','AD03', because the
    // server queries place it as it stands between the brackets of IN. Upper case makes it match
    // the names that GetAccessSchema compares.
    strFilter = UpperAscii(strFilter);
    switch (m_iDbType) {
    case kDbJet: // served like kind 3: both open an Access file
    case kDbAccessOdbc:
        GetAccessSchema(arrTables, arrColumnTables, arrColumns, strFilter);
        return;
    case kDbSqlServer: {
        std::string sql = "SELECT Object_name(syscolumns.id) as tn, syscolumns.name,systypes.name FROM syscolumns, "
                          "systypes WHERE syscolumns.xusertype = systypes.xusertype AND syscolumns.id in (select "
                          "Object_Id(name) from sysobjects where xtype='U') ";
        if (!strFilter.empty()) {
            sql += " AND Object_name(syscolumns.id) IN (" + strFilter + ")";
        }
        // The order keeps the columns of a table together, which GetCatalogueSchema needs to list
        // that table once.
        sql += " order by SysColumns.id";
        GetCatalogueSchema(sql, arrTables, arrColumnTables, arrColumns);
        return;
    }
    case kDbOracle: {
        std::string sql = "SELECT USER_TAB_COLS.TABLE_NAME,USER_TAB_COLS.COLUMN_NAME, USER_TAB_COLS.DATA_TYPE FROM "
                          "USER_TAB_COLS inner join user_col_comments on user_col_comments.TABLE_NAME = "
                          "USER_TAB_COLS.TABLE_NAME AND user_col_comments.COLUMN_NAME = USER_TAB_COLS.COLUMN_NAME ";
        if (!strFilter.empty()) {
            sql += " AND USER_TAB_COLS.TABLE_NAME IN (" + strFilter + ")";
        }
        // Ordering by table name serves the same purpose here.
        sql += " ORDER BY USER_TAB_COLS.TABLE_NAME";
        GetCatalogueSchema(sql, arrTables, arrColumnTables, arrColumns);
        return;
    }
    // An unknown kind leaves the three lists empty and sets no error.
    default:
        return;
    }
}

void CAdoDatabase::GetAccessSchema(std::vector<std::string>& arrTables, std::vector<std::string>& arrColumnTables,
                                   std::vector<std::string>& arrColumns, const std::string& strFilter) {
    if (!m_pConnection) {
        SetError(NoConnection());
        return;
    }
    ado::RecordsetPtr tables = m_pConnection->OpenSchema(ado::adSchemaTables);
    if (!tables) {
        SetError(m_pConnection->GetLastError());
        return;
    }
    // The schema rowset also lists system tables and views; the filter leaves the ordinary tables.
    if (!tables->SetFilter("TABLE_TYPE='TABLE'")) {
        SetError(tables->GetLastError());
        return;
    }
    std::vector<std::string> names;
    if (!strFilter.empty()) {
        // Names are compared here in code and not in SQL, so the quotes have to go: 'AD02','AD03'
        // becomes AD02,AD03 and is split into two names.
        std::string unquoted;
        for (char c : strFilter) {
            if (c != '\'') {
                unquoted += c;
            }
        }
        CFuncString::SplitString(unquoted, ',', names);
    }
    for (; !tables->IsEOF(); tables->MoveNext()) {
        bool converted = true;
        const std::string name = UpperAscii(CFuncString::VariantToString(tables->GetCollect("TABLE_NAME"), &converted));
        bool take = strFilter.empty();
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (*it == name) {
                // A name that was found is taken off the list, which shortens the later searches.
                // Erasing invalidates the iterator, so the loop must be left at once.
                names.erase(it);
                take = true;
                break;
            }
        }
        if (!take) {
            continue;
        }
        arrTables.push_back(name);
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The query is opened for its field names, and no row is read, so an empty table still
        // gives its columns. A table whose query fails stays in arrTables without columns.
        if (OpenRecordset("SELECT TOP 1 * FROM " + name, rs)) {
            for (long i = 0; i < rs->GetFieldCount(); ++i) {
                arrColumnTables.push_back(name);
                arrColumns.push_back(UpperAscii(rs->GetField(i).GetName()));
            }
            rs->Close();
        }
    }
    tables->Close();
}

// Reads table and column name from the first two fields; the type in the third is not used. The
// rows (T1, A), (T1, B), (T2, A) give the tables T1, T2, the column tables T1, T1, T2 and the
// columns A, B, A.
void CAdoDatabase::GetCatalogueSchema(const std::string& strSql, std::vector<std::string>& arrTables,
                                      std::vector<std::string>& arrColumnTables, std::vector<std::string>& arrColumns) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!OpenRecordset(strSql, rs)) {
        return;
    }
    std::string last;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        ado::Error error;
        std::string table;
        std::string column;
        if (!FieldText(rs, 0, table, error) || !FieldText(rs, 1, column, error)) {
            SetError(error);
            // What was collected before the failing row is kept, and the recordset is still closed
            // below.
            break;
        }
        table = UpperAscii(table);
        column = UpperAscii(column);
        // Comparing with the previous row alone is enough because the rows arrive grouped by
        // table.
        if (table != last) {
            last = table;
            arrTables.push_back(table);
        }
        arrColumnTables.push_back(table);
        arrColumns.push_back(column);
    }
    rs->Close();
}

// Appends to the vector without clearing it and reads from the current row to the end, leaving the
// recordset open for the caller to close. False means a recordset that is null or not open, or a
// value that could not be converted; the values before that one remain in the vector.
bool CollectFirstColumn(const ado::RecordsetPtr& pRecordset, std::vector<std::string>& arrValues) {
    if (!pRecordset || pRecordset->GetState() != ado::adStateOpen) {
        return false;
    }
    for (; !pRecordset->IsEOF(); pRecordset->MoveNext()) {
        bool converted = true;
        std::string text = CFuncString::VariantToString(pRecordset->GetCollect(0L), &converted);
        if (!converted) {
            return false;
        }
        arrValues.push_back(std::move(text));
    }
    return true;
}
