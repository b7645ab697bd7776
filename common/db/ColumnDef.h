#pragma once

#include <string>
#include <vector>

// One column of a table as the DDL builder and the schema upgrade describe it.
struct ColumnDef {
    std::string strTable;  // written into the statements unchanged
    std::string strColumn; // written unchanged
    std::string strType;   // one letter: C text, N integer, D date and time, T long text, B binary, F float
    int nWidth = 0;        // length of a C column
    bool bNullable = true;
    bool bKey = false; // part of the table's primary key (create mode only)
};

using ColumnDefs = std::vector<ColumnDef>;
