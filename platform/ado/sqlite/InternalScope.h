#pragma once

#include "platform/ado/sqlite/SqliteBackend.h"

namespace ado::sqlite {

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

} // namespace ado::sqlite
