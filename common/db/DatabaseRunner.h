#pragma once

#include "platform/ui/core/WorkMonitor.h"

#include <functional>
#include <string>

class CDataAccess;

// Work on the program's database that waits for the disk or the data service (a record's store, a refresh)
// runs through the runner it is handed, so that the logic that does the job says where it runs without
// knowing the program's windows. The program's runner of long work runs it on a worker with the connection
// lent to it, behind the wait window; tools, batch runs and the tests of the logic run it at once.
using DatabaseWork = std::function<void(ui::WorkMonitor&, CDataAccess&)>;

class DatabaseRunner {
public:
    virtual ~DatabaseRunner() = default;

    // Runs the work on the database, the text in the wait window; the work uses the database it is handed.
    void OnDatabase(const std::string& text, CDataAccess& db, const DatabaseWork& work) { Execute(text, db, work); }

protected:
    virtual void Execute(const std::string& text, CDataAccess& db, const DatabaseWork& work) = 0;
};

// Runs the work at once on the calling thread, on the database given, with a monitor that shows nothing.
DatabaseRunner& DirectDatabaseRunner();
