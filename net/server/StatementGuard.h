#pragma once

#include "platform/ado/core/Backend.h"

#include <string>
#include <string_view>
#include <vector>

// What the data service lets its clients run: one statement per request or batch piece, whose shape (its
// literals taken out) is SELECT, INSERT, UPDATE or DELETE on the tables the system declares, or CREATE,
// ALTER or DROP TABLE on the statistics tables (TJBGL and LSB_ followed by capitals, digits and "_").
// Nothing that reaches outside the database or the data of these tables: no ATTACH, PRAGMA, trigger,
// view, catalogue table or extension loading.
namespace wire {

class StatementGuard {
public:
    // The tables whose rows clients may read and change (upper case); the statistics tables always may.
    explicit StatementGuard(std::vector<std::string> dataTables);

    bool IsAllowed(std::string_view sql) const;

    bool MayUseRows(std::string_view table) const;
    bool MayChangeDefinition(std::string_view table) const;
    // The same lists for the database's own check of every statement it runs.
    ado::TablePolicy Policy() const;

private:
    std::vector<std::string> m_dataTables;
};

} // namespace wire
