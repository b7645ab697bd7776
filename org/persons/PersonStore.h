#pragma once

#include "org/tree/OrgNode.h"

#include <string>

class CDataAccess;

// The statements that write one unit or person row of AD01, and the look-ups made before. Every value is
// placed as a quoted text with its quotes doubled, in one pass over the template, so a typed "'" or
// "#BZ#" is stored as typed.
namespace persons {

enum class Lookup { No, Yes, Failed };

// Whether another row holds the login user name (any row but the one of exceptId when given). Failed
// with the database's error text when the look-up cannot run.
Lookup UserNameTaken(CDataAccess& db, const std::string& userName, const std::string& exceptId, std::string& error);
// Whether a row of the name exists already.
Lookup NameExists(CDataAccess& db, const std::string& name, std::string& error);

// The insert of the record with its id, parent, kind and order number; YHMM is put in as the record
// holds it (the caller puts the stored form there).
std::string InsertStatement(const OrgNode& node);
// The update of the record's texts by its id; parent, kind and order stay. With keepPassword the stored
// password is left as it is.
std::string UpdateStatement(const OrgNode& node, bool keepPassword);
// Stores the record as a new row, or its texts by its id (UpdateStatement). False when the database refused,
// the cause in its error text.
[[nodiscard]] bool InsertPerson(CDataAccess& db, const OrgNode& node);
[[nodiscard]] bool UpdatePerson(CDataAccess& db, const OrgNode& node, bool keepPassword);
// A department row of the batch import: a unit in service, with only its name.
std::string InsertDepartmentStatement(const std::string& parentId, const std::string& id, const std::string& name,
                                      int order);

// Moves the row under a new parent at the given order number. False with the database's error text, the row
// then keeping its place.
bool MoveNode(CDataAccess& db, const std::string& id, const std::string& parentId, int order, std::string& error);

// The id of the unit's archive record of the template (its basic record), empty when the unit has none. False
// with the database's error text when the look-up cannot run.
bool UnitRecordId(CDataAccess& db, const std::string& unitId, const std::string& templateId, std::string& wid,
                  std::string& error);

} // namespace persons
