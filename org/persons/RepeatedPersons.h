#pragma once

#include "platform/office/Workbook.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CDataAccess;

// The persons of the import sheet who are there already: a roster imported again after its refused rows were
// mended, or a person written twice in one sheet. Each identity-card number is looked for, in the form numbers
// are kept in, among the persons below the base and the rows above it, before anything is stored, so that the
// clerk can be asked once whether to import them again.
namespace persons {

// A person below the base that holds a number.
struct StoredHolder {
    std::string name;
    std::string unit; // the name of the unit the person stands in
};

// A person's row whose number a person below the base holds, or a person's row above it.
struct RepeatedRow {
    int sheetRow = 0; // by its place in the rows, from 1
    std::string name;
    std::string idCard;  // as kept
    StoredHolder holder; // the person holding it, when one below the base does
    int earlierRow = 0;  // else the row above that holds it
};

struct RepeatedPersons {
    bool ok = true;
    std::string error; // the database's, when the look-up could not run
    std::vector<RepeatedRow> rows;
    std::map<std::string, StoredHolder> stored; // the sheet's numbers that persons below the base hold

    // The question put to the clerk, naming the first rows and how many more; the answer "否" leaves them out.
    std::string Question() const;
};

// Looks the numbers of the rows' persons up (rows[0] the titles; mergedAcross as the import takes it). The
// base is a unit's id, empty for the whole tree. The work grows with the persons stored: run it off the window
// thread.
RepeatedPersons FindRepeatedPersons(CDataAccess& db, const office::Rows& rows, const std::string& baseId,
                                    const std::set<int>& mergedAcross = {});

// Why the row is not imported again: "身份证号码与已有人员“张三”（纪检一室）相同，未导入", "…与第5行相同…".
std::string RepeatedReason(const StoredHolder& holder, int earlierRow);

} // namespace persons
