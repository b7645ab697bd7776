// Must not build: the same hook reached through a database of its own.
#include "common/db/CAdoDatabase.h"

void DeleteThroughTheHook(CAdoDatabase& db) {
    db.DoExecute("delete from AD02");
}
