/*
 * Gives the data operations their default bodies: two of them build on other operations, and the
 * rest fail at once, leaving m_strError as it was. A prepared read keeps its query cut at the
 * places, writes each run's values into the text and opens the result through
 * OpenRecordsetForward, which by default falls back on OpenRecordset. A database that overrides
 * DoOpenRecordset alone thus gets forward and prepared reads as well.
 */
#include "common/db/CDataAccess.h"

#include "common/db/SqlText.h"
#include "platform/ado/sql/SqlLexer.h"

#include <deque>

namespace {

constexpr const char* kValueCountMismatch = "参数个数与语句不符。";
constexpr const char* kValueKindRefused = "参数只能是文字、整数或空值。";

// A query run with its values written into its text (quoted), as a database that keeps no statement runs it.
class TextPreparedRead : public PreparedRead {
public:
    // Leaves one piece more than there are places: "f(?,?)" gives "f(", "," and ")". The first
    // piece is there from the start, so a query that begins with a place has an empty one before
    // it.
    TextPreparedRead(CDataAccess& db, const std::string& sql) : m_db(db) {
        // The text between the places: a "?" inside a literal or a name is no place.
        m_pieces.emplace_back();
        for (const ado::sql::Token& token : ado::sql::Lex(sql)) {
            if (token.IsSymbol("?")) {
                m_pieces.emplace_back();
            } else {
                m_pieces.back() += token.text;
            }
        }
    }

    // Drops the last result and its held cells first, so a run that fails leaves the read at its
    // end, with no row of the run before.
    bool Run(const std::vector<ado::Variant>& values) override {
        m_rs.reset();
        m_held.clear();
        if (values.size() + 1 != m_pieces.size()) {
            m_db.m_strError = kValueCountMismatch;
            return false;
        }
        std::string sql = m_pieces[0];
        for (std::size_t i = 0; i < values.size(); ++i) {
            const ado::Variant& value = values[i];
            switch (value.GetKind()) {
            case ado::Variant::Kind::Text:
                sql += SqlQuoteText(value.AsText());
                break;
            case ado::Variant::Kind::Integer:
                sql += std::to_string(value.AsInteger());
                break;
            case ado::Variant::Kind::Null:
                sql += "NULL";
                break;
            default:
                m_db.m_strError = kValueKindRefused;
                return false;
            }
            // The count check above keeps i + 1 inside m_pieces: n values need n + 1 pieces.
            sql += m_pieces[i + 1];
        }
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_db.OpenRecordsetForward(std::move(sql), rs)) {
            return false;
        }
        m_rs = std::move(rs);
        return true;
    }

    bool IsEOF() const override { return !m_rs || m_rs->IsEOF(); }

    // Views given out by Bytes end here, even when the move fails. Without an open result the
    // error text is emptied.
    bool MoveNext() override {
        m_held.clear();
        if (!m_rs || !m_rs->MoveNext()) {
            m_db.m_strError = m_rs ? m_rs->GetLastError().GetDescription() : std::string();
            return false;
        }
        return true;
    }

    void Finish() override {
        m_held.clear();
        m_rs.reset();
    }

    ado::Variant Value(long column) override { return m_rs ? m_rs->GetCollect(column) : ado::Variant(); }

    ado::Variant::Kind KindOf(long column) override { return Value(column).GetKind(); }

    // A view stays good until Run, MoveNext or Finish clears m_held; each call holds one more
    // cell, even for the same column. A null or a number gives an empty view.
    std::string_view Bytes(long column) override {
        // The cell is held until the row changes, so that its bytes stay where they are.
        const ado::Variant& held = m_held.emplace_back(Value(column));
        switch (held.GetKind()) {
        case ado::Variant::Kind::Text:
            return held.AsText();
        case ado::Variant::Kind::Bytes:
            return std::string_view(reinterpret_cast<const char*>(held.AsBytes().data()), held.AsBytes().size());
        default:
            return {};
        }
    }

private:
    CDataAccess& m_db;
    std::vector<std::string> m_pieces;
    ado::RecordsetPtr m_rs;
    std::deque<ado::Variant> m_held; // a deque: a cell held keeps its place as more are held
};

} // namespace

// The read keeps a reference to this database, so it must not be used after the database is gone.
std::unique_ptr<PreparedRead> CDataAccess::DoPrepareRead(std::string strSql) {
    return std::make_unique<TextPreparedRead>(*this, strSql);
}

bool CDataAccess::DoOpenRecordset(std::string, ado::RecordsetPtr) {
    return false;
}

bool CDataAccess::DoOpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) {
    return OpenRecordset(std::move(strSql), std::move(pRecordset));
}

bool CDataAccess::DoExecuteBatch(const std::vector<std::string>&) {
    return false;
}

bool CDataAccess::DoWriteBlob(std::string, const std::vector<std::uint8_t>*) {
    return false;
}

bool CDataAccess::DoWriteRecord(const RecordRows&, ui::WorkMonitor*) {
    return false;
}

bool CDataAccess::DoExecute(std::string) {
    return false;
}

std::string CDataAccess::QueryValue(std::string) {
    return {};
}

bool CDataAccess::DoRequestUpdate(std::string) {
    return false;
}
