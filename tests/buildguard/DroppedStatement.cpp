// Must not build: the statement's result is dropped, so a refused delete would pass unseen.
#include "common/db/CDataAccess.h"

void DeleteWithoutLooking(CDataAccess& db) {
    db.Execute("delete from AD02");
}
