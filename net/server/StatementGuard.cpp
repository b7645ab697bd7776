/*
 * Decides from a statement's tokens whether it may run, without a database. IsAllowed cuts
 * trailing semicolons, turns away statements holding a further semicolon or a forbidden word, and
 * passes the rest to ShapeCheck, which goes by the leading keyword and tests the table names it
 * finds against the guard's two rules: whose rows may be used and whose definition may change.
 * Policy hands out the same two rules as callbacks, so both ways of asking give one answer.
 */
#include "net/server/StatementGuard.h"

#include "platform/ado/sql/SqlLexer.h"

#include <algorithm>

namespace wire {
namespace {

using ado::sql::Token;
using ado::sql::Tokens;
using Kind = Token::Kind;

// Both stay in upper case, because names are upper-cased before they are compared with them.
constexpr std::string_view kStatisticsPrefix = "LSB_";
constexpr std::string_view kStatisticsCatalogue = "TJBGL";

// Words that never belong to a statement of the system's.
constexpr const char* kForbiddenWords[] = {"ATTACH", "DETACH",    "PRAGMA",  "TRIGGER",        "VIEW",
                                           "VACUUM", "REINDEX",   "ANALYZE", "LOAD_EXTENSION", "WITH",
                                           "TEMP",   "TEMPORARY", "VIRTUAL"};

// Words after which a table list of a FROM clause ends or its alias cannot stand.
constexpr const char* kClauseWords[] = {"WHERE", "ORDER",  "GROUP",  "HAVING", "INNER",     "LEFT",   "RIGHT",
                                        "JOIN",  "UNION",  "LIMIT",  "CROSS",  "FULL",      "OUTER",  "ON",
                                        "SET",   "VALUES", "SELECT", "EXCEPT", "INTERSECT", "NATURAL"};

bool IsName(const Token& t) {
    return t.Is(Kind::Word) || t.Is(Kind::Quoted);
}

bool IsClauseWord(const Token& t) {
    return std::any_of(std::begin(kClauseWords), std::end(kClauseWords), [&](const char* w) { return t.IsWord(w); });
}

bool IsForbidden(const Token& t) {
    if (t.Is(Kind::Word) && std::any_of(std::begin(kForbiddenWords), std::end(kForbiddenWords),
                                        [&](const char* w) { return t.IsWord(w); })) {
        return true;
    }
    // Quoted names are tested here as well, so quoting does not hide the prefix; rfind from
    // position 0 matches only at the start of the name.
    return IsName(t) && ado::sql::UpperAscii(t.Name()).rfind("SQLITE_", 0) == 0;
}

// Walks the tokens with a position that Expect and the table checks move forward only when they
// succeed. It keeps references to the guard and the tokens, so both must outlive it.
class ShapeCheck {
public:
    ShapeCheck(const StatementGuard& guard, const Tokens& s) : m_guard(guard), m_s(s) {}

    bool Run() {
        if (m_s.empty()) {
            return false;
        }
        const Token& first = m_s[0];
        std::size_t at = 1;
        if (first.IsWord("SELECT")) {
            return References(0);
        }
        // The target is checked by its place after INTO, then References goes on from there: in
        // INSERT INTO A SELECT x FROM B, A is tested by DataTable and B by the scan.
        if (first.IsWord("INSERT")) {
            return Expect("INTO", at) && DataTable(at) && References(at);
        }
        if (first.IsWord("UPDATE")) {
            return DataTable(at) && References(at);
        }
        if (first.IsWord("DELETE")) {
            if (at < m_s.size() && m_s[at].IsSymbol("*")) {
                ++at;
            }
            return Expect("FROM", at) && DataTable(at) && References(at);
        }
        // The table name must follow TABLE directly: DROP TABLE IF EXISTS LSB_1 is refused, since
        // IF is then taken for the name. CREATE INDEX already fails at Expect.
        if (first.IsWord("CREATE") || first.IsWord("DROP")) {
            return Expect("TABLE", at) && SchemaTable(at) && References(at);
        }
        if (first.IsWord("ALTER")) {
            return Expect("TABLE", at) && SchemaTable(at) && RenamedToSchemaTable(at) && References(at);
        }
        return false;
    }

private:
    bool Expect(const char* word, std::size_t& at) const {
        if (at < m_s.size() && m_s[at].IsWord(word)) {
            ++at;
            return true;
        }
        return false;
    }

    // A plain table name at the position (no owner, no database), moved over.
    bool TableName(std::size_t& at, std::string& name) const {
        // A clause word is not taken as a name, so a FROM followed directly by WHERE fails instead
        // of looking up a table called WHERE.
        if (at >= m_s.size() || !IsName(m_s[at]) || IsClauseWord(m_s[at])) {
            return false;
        }
        if (at + 1 < m_s.size() && m_s[at + 1].IsSymbol(".")) {
            return false;
        }
        name = m_s[at].Name();
        ++at;
        return true;
    }

    bool DataTable(std::size_t& at) const {
        std::string name;
        return TableName(at, name) && m_guard.MayUseRows(name);
    }

    bool SchemaTable(std::size_t& at) const {
        std::string name;
        return TableName(at, name) && m_guard.MayChangeDefinition(name);
    }

    // A table renamed takes only a name it could have been created with, and nothing follows that name.
    bool RenamedToSchemaTable(std::size_t at) const {
        if (at + 1 >= m_s.size() || !m_s[at].IsWord("RENAME") || !m_s[at + 1].IsWord("TO")) {
            return true; // a column changes, the table keeps its name
        }
        // In ALTER TABLE LSB_A RENAME TO LSB_B the position comes in as 3, moves to 5 for the new
        // name and ends at 6, the token count; one more token makes the result false.
        at += 2;
        return SchemaTable(at) && at == m_s.size();
    }

    // Every table named after FROM or JOIN, and in the list of a FROM clause, from the position on.
    bool References(std::size_t from) const {
        for (std::size_t i = from; i < m_s.size(); ++i) {
            if (m_s[i].IsWord("FROM")) {
                if (!TableList(i + 1, true)) {
                    return false;
                }
            } else if (m_s[i].IsWord("JOIN")) {
                if (!TableList(i + 1, false)) {
                    return false;
                }
            }
        }
        return true;
    }

    // One table reference (a subquery counts through its own FROM), and further ones after "," in a list.
    bool TableList(std::size_t at, bool list) const {
        // For FROM A AS x, B WHERE the first round takes A, skips AS and x and steps over the
        // comma; the second takes B, leaves WHERE alone as a clause word and ends there for want
        // of a comma.
        for (;;) {
            while (at < m_s.size() && m_s[at].IsSymbol("(")) {
                ++at;
            }
            if (at < m_s.size() && m_s[at].IsWord("SELECT")) {
                return true;
            }
            if (!DataTable(at)) {
                return false;
            }
            while (at < m_s.size() && m_s[at].IsSymbol(")")) {
                ++at;
            }
            if (at < m_s.size() && m_s[at].IsWord("AS")) {
                ++at;
            }
            if (at < m_s.size() && IsName(m_s[at]) && !IsClauseWord(m_s[at])) {
                ++at; // alias
            }
            if (!list || at >= m_s.size() || !m_s[at].IsSymbol(",")) {
                return true;
            }
            ++at;
        }
    }

    const StatementGuard& m_guard;
    const Tokens& m_s;
};

// Expects the name in upper case already. Something must follow the prefix: LSB_ alone fails,
// LSB_07 passes, and LSB_A-B fails on the hyphen.
bool IsStatisticsTable(std::string_view upper) {
    if (upper.size() <= kStatisticsPrefix.size() || upper.substr(0, kStatisticsPrefix.size()) != kStatisticsPrefix) {
        return false;
    }
    return std::all_of(upper.begin() + static_cast<std::ptrdiff_t>(kStatisticsPrefix.size()), upper.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

} // namespace

StatementGuard::StatementGuard(std::vector<std::string> dataTables) : m_dataTables(std::move(dataTables)) {
    // Upper-cased once here, so that MayUseRows can compare its own upper-cased name by plain
    // equality.
    for (std::string& table : m_dataTables) {
        table = ado::sql::UpperAscii(table);
    }
}

bool StatementGuard::MayChangeDefinition(std::string_view table) const {
    const std::string upper = ado::sql::UpperAscii(table);
    return upper == kStatisticsCatalogue || IsStatisticsTable(upper);
}

bool StatementGuard::MayUseRows(std::string_view table) const {
    const std::string upper = ado::sql::UpperAscii(table);
    // A table whose definition may change may also have its rows used, so such tables need no
    // entry in the list.
    return MayChangeDefinition(upper) ||
           std::find(m_dataTables.begin(), m_dataTables.end(), upper) != m_dataTables.end();
}

bool StatementGuard::IsAllowed(std::string_view sql) const {
    Tokens s = ado::sql::Significant(ado::sql::Lex(sql));
    // Semicolons at the end are dropped first, so any that is left stands between statements and
    // the loop below refuses it. Text with no tokens, or only semicolons, ends up empty and is
    // refused by Run.
    while (!s.empty() && s.back().IsSymbol(";")) {
        s.pop_back();
    }
    for (const Token& t : s) {
        if (t.IsSymbol(";") || IsForbidden(t)) {
            return false;
        }
    }
    return ShapeCheck(*this, s).Run();
}

ado::TablePolicy StatementGuard::Policy() const {
    ado::TablePolicy policy;
    // Both callbacks hold this guard's address, so the guard must stay alive and in place as long
    // as the policy or a copy of it is used.
    policy.mayUseRows = [this](std::string_view table) { return MayUseRows(table); };
    policy.mayChangeDefinition = [this](std::string_view table) { return MayChangeDefinition(table); };
    return policy;
}

} // namespace wire
