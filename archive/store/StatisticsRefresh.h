#pragma once

#include "archive/store/RecordDocumentReader.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CDataAccess;

namespace ui {
class WorkMonitor;
}

// The batch refresh of the statistics tables: drops them, then reads every stored form with a session of its own
// whose table blocks the collector turns into rows, written for many records at a time. Work that grows with the
// archives: it runs on a worker with the database lent to it.
namespace archive {

struct StatisticsRefreshOutcome {
    // A record whose rows could not be read or written: its name as the clerk knows it, and why.
    struct Failed {
        std::string name;
        std::string cause;
    };

    std::size_t updated = 0;    // forms whose rows were written
    std::size_t passedOver = 0; // records with nothing to count: Word, Excel and PDF archives, no document
    // A failure that ended the refresh before it came to the records (the list, the drop), or while it read them
    // (the database refused the reading): the database's words.
    std::string stopped;
    std::vector<Failed> failed;

    bool Succeeded() const { return stopped.empty() && failed.empty(); }
};

struct StatisticsRefreshOptions {
    int edition = 0;
    // Told on the worker as records are done with (the records in all, and those settled), every hundredth.
    std::function<void(int count, int done)> progress;
    // Given to the session that reads the forms (see forms::StatisticsSession::readerWatch).
    std::function<void(bool reading)> readerWatch;
    // How long the database's read of a batch of records may stay open (RecordDocumentReader).
    std::chrono::milliseconds batchTime = RecordDocumentReader::kBatchTime;
};

// The records are listed before anything is dropped, so that a database that cannot list them keeps the tables of
// the last refresh. A record that fails is named with its cause and the refresh goes on with the next; a read the
// database refuses ends it, since the records after it would fail the same way.
StatisticsRefreshOutcome RefreshStatistics(CDataAccess& db, ui::WorkMonitor& monitor,
                                           const StatisticsRefreshOptions& options);

} // namespace archive
