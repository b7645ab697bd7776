// Must not build: a database's hook is reached past the door, through the base, where no compiler looks for a
// dropped result of the virtual call.
#include "common/db/CDataAccess.h"

void DeleteThroughTheHook(CDataAccess& db) {
    db.DoExecute("delete from AD02");
}
