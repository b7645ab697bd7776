#pragma once

#include "net/server/StatementGuard.h"
#include "net/wire/Frame.h"

#include <string>

class CAdoDatabase;

// The data service's side of "214": a whole archive record, refused unless it is built for the version
// the service serves, its binary part reads, its statements pass the guard and its tables are the
// clients'; then written by the database's one record write in one transaction, so a refused row keeps none of it.
namespace wire {

class RecordRequestHandler {
public:
    RecordRequestHandler(CAdoDatabase& db, const StatementGuard& guard) : m_db(db), m_guard(guard) {}

    // The reply text: "1" when the record was kept, else why not.
    std::string Serve(const std::string& version, const Bytes& binary);

private:
    CAdoDatabase& m_db;
    const StatementGuard& m_guard;
};

} // namespace wire
