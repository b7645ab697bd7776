#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ado {

// Where a connection string leads: an Access-kind database (an SQLite file) or an ODBC data source.
struct ConnectionTarget {
    enum class Backend { None, Sqlite, Odbc };
    Backend backend = Backend::None;
    std::string path; // Sqlite: the database file
    bool exclusive = false;
    // With exclusive: the connections of this one process share the file and every other program stays out
    // ("Exclusive=Process"), as a service with a connection per worker needs.
    bool withinProcess = false;
    // With exclusive: every other program stays out, and further connections of this process may read beside
    // the first while the file stays in the rollback journal ("Exclusive=Readers"), as a program whose stored
    // pictures are read away from its window thread needs.
    bool readersBeside = false;
    std::string odbc; // Odbc: the connection string handed to the driver manager
};

// The attributes of a connection string in order, keys as written; values in braces or quotes lose them.
std::vector<std::pair<std::string, std::string>> ParseConnectionAttributes(const std::string& text);

// Reads a connection string as the desktop's data components would and picks the backend:
// the Jet provider and the Access ODBC driver open the SQLite file named by the data source;
// SQLOLEDB opens SQL Server through the FreeTDS driver; MSDAORA opens Oracle through the driver
// registered as kOracleOdbcDriver; any other ODBC driver or data source name goes to the driver manager
// as it stands. User and password given to Open take the place of those in the string.
ConnectionTarget ResolveConnectionString(const std::string& text, const std::string& user, const std::string& password);

// The name under which the driver manager knows the ODBC driver that Oracle connections use: whatever
// driver the user installs is registered under it (odbcinst.ini).
inline constexpr const char* kOracleOdbcDriver = "Oracle";

// One attribute of an ODBC connection string, its value braced when it holds ";", braces or blanks.
std::string OdbcAttribute(const std::string& key, const std::string& value);

} // namespace ado
