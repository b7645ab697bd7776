#pragma once

#include <functional>
#include <string_view>

namespace ado {

// How a statement uses a table.
enum class TableUse { Read, Write };

// Test seam of the Access-kind databases: while one lives, every connection opened to such a file asks its hook,
// as it prepares a statement of the program's (not one of the stand-in's own), for each table the statement reads
// or writes, with the database file's path, on the thread that prepares it. An answer of false refuses the statement as
// the database refuses a table it may not use: "access to T.C is prohibited" for a read, "not authorized" for a write.
// Connections opened before the seam are not asked. Seams do not nest.
class TableUseSeam {
public:
    using Hook = std::function<bool(TableUse use, std::string_view table, std::string_view file)>;

    explicit TableUseSeam(Hook hook);
    ~TableUseSeam();
    TableUseSeam(const TableUseSeam&) = delete;
    TableUseSeam& operator=(const TableUseSeam&) = delete;

    // The hook of the seam that lives, or null.
    static const Hook* Current();

private:
    Hook m_hook;
};

} // namespace ado
