#pragma once

#include <string>

// The empty database of the system at the current tables: the installed system database and every
// new data file start from it. It holds one user, "admin", whose initial password the installer's
// finish page tells.
namespace schema {

inline constexpr const char* kAdminUser = "admin";
// The one-character initial password of "admin"; users change it at their first login.
inline constexpr const char* kAdminInitialPassword = "1";

// Makes the database at path (which must not exist yet): the tables with their keys and indexes, the
// upgrade's migrations run and logged, and the AS01 row of "admin" with the given password text, which
// is the encryption library's text form of the initial password. False with the reason on failure.
bool CreateEmptyDatabase(const std::string& path, const std::string& encryptedAdminPassword, std::string& error);

// Makes the empty data file at path (which must not exist yet): the tables AD01, AD02, AD03, AS01 and
// AL01 with their keys and indexes, the migrations logged, and the AS01 row of "admin" without a
// password. Backup, report-data and offline archive files start as a copy of it.
bool CreateEmptyDataFile(const std::string& path, std::string& error);

} // namespace schema
