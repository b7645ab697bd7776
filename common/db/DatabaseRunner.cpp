/*
 * Supplies one shared runner that calls the work directly on the caller's thread, so OnDatabase
 * returns only once the work has ended.
 */
#include "common/db/DatabaseRunner.h"

namespace {

class AtOnceRunner final : public DatabaseRunner {
protected:
    void Execute(const std::string&, CDataAccess& db, const DatabaseWork& work) override {
        ui::NoWorkMonitor quiet;
        work(quiet, db);
    }
};

} // namespace

DatabaseRunner& DirectDatabaseRunner() {
    static AtOnceRunner runner;
    return runner;
}
