#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/sql/SqlLexer.h"

// What a client's statement may reach when the connection is restricted: the authorizer SQLite asks
// while it prepares a statement, and the table policy it applies.
namespace ado::sqlite {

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
    if (backend->m_internal > 0) {
        return SQLITE_OK;
    }
    if (backend->AuthorizeUse(action, a) != SQLITE_OK) {
        return SQLITE_DENY;
    }
    if (!backend->m_restricted) {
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

int SqliteBackend::AuthorizeUse(int action, const char* table) const {
    const TableUseSeam::Hook* hook = m_watched ? TableUseSeam::Current() : nullptr;
    if (hook == nullptr || table == nullptr || sql::EqualsNoCase(table, "sqlite_master") ||
        sql::EqualsNoCase(table, "sqlite_schema") || sql::EqualsNoCase(table, "sqlite_temp_master")) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_READ:
        return (*hook)(TableUse::Read, table, FilePath()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return (*hook)(TableUse::Write, table, FilePath()) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

std::string_view SqliteBackend::FilePath() const {
    const char* path = sqlite3_db_filename(m_db.Handle(), "main");
    return path != nullptr ? std::string_view(path) : std::string_view();
}

void SqliteBackend::WatchTableUse() {
    m_watched = TableUseSeam::Current() != nullptr;
    if (m_watched) {
        sqlite3_set_authorizer(m_db.Handle(), &SqliteBackend::Authorize, this);
    }
}

void SqliteBackend::RestrictToOwnDatabase(bool on) {
    m_cache.clear(); // statements are checked when they are prepared
    m_restricted = on;
    sqlite3_set_authorizer(m_db.Handle(), on || m_watched ? &SqliteBackend::Authorize : nullptr, this);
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

} // namespace ado::sqlite
