#pragma once

#include <optional>
#include <string>
#include <vector>

class CDataAccess;

// The checks of a login and of the administrator's password against the stored users: system users in AS01,
// a reporting client's unit by its login in AD01. Stored passwords are the encryption library's cipher text
// under the text key; the typed name and password reach the statements only as quoted literals, and a
// password is compared exactly although the database compares texts without regard to case.
namespace admin {

// What a system user's row grants.
struct SystemUser {
    int rights = 0;                          // QX
    std::vector<std::string> templateRights; // MBQX split at ","
};

// The first AS01 row of the name whose password is the typed one; nothing when none is, or when the password
// cannot be enciphered.
std::optional<SystemUser> CheckSystemUser(CDataAccess& db, const std::string& userName, const std::string& password);

// The unit of a reporting client whose login and password these are: its AD01 id in unitId. A unit password
// stored before passwords were enciphered is accepted once as typed and enciphered now; when that cannot be
// stored the plain one would stay valid for good, so the login fails with the database's error text (it may be
// empty).
bool CheckReportingUnit(CDataAccess& db, const std::string& userName, const std::string& password, std::string& unitId,
                        std::string& error);

// True when the password is that of the user "admin" (at least one AS01 row matches).
bool IsAdminPassword(CDataAccess& db, const std::string& password);
// True when exactly one AS01 row of "admin" has this password (an offline archive file's password).
bool IsOfflineFilePassword(CDataAccess& db, const std::string& password);
// True when the user "admin" has a password that is not empty (an offline archive file then asks for it).
bool AdminHasPassword(CDataAccess& db);

} // namespace admin
