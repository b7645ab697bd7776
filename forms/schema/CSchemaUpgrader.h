#pragma once

#include "common/db/ColumnDef.h"

#include <string>
#include <vector>

class CAdoDatabase;

// Brings a database to the current tables: creates the tables and adds the columns it lacks, drops
// the columns it should not have, then runs the migration statements it has not run yet, logging each
// in AL01. Runs on the database at start-up, on data files and in the installer.
class CSchemaUpgrader {
public:
    // The table check, then the migrations; their error texts one after the other, empty on success.
    [[nodiscard]] std::string Upgrade(CAdoDatabase& db);
    [[nodiscard]] std::string CheckTables(CAdoDatabase& db);
    [[nodiscard]] std::string RunMigrations(CAdoDatabase& db);

    // The migration statements in the database's dialect; number n is position n (1-based).
    void BuildMigrations(CAdoDatabase& db);
    // Replaces the definition list by the statistics tables' definition table.
    void DefineTJBGL();

    std::vector<std::string> m_arrStatements;
    ColumnDefs m_arrDefinitions;
};
