#pragma once

#include "common/db/PreparedRead.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

namespace archive {

// The owners and stored documents of a list of records, read a few dozen at a time: one statement (one request
// to the data service) and one read of the database for each batch, where a statement per record cost the
// database a read of its own and a look-up for every record. A batch ends after kBatchRecords records or once
// kBatchTime has passed since it began, whichever comes first, so that a read held open while each record is
// worked on never keeps the database long from the other clerks (nor its log from being folded in), and no more
// than one batch of documents is ever held. Within a batch the records come in the database's order.
class RecordDocumentReader {
public:
    static constexpr std::size_t kBatchRecords = 32;
    static constexpr std::chrono::milliseconds kBatchTime{20};

    enum class Step {
        Record,  // the next record: Id, Owner and Document tell it
        End,     // every record of the list has come, except those deleted since it was made
        Refused, // the database refused to read a record; its text is in the error
    };

    RecordDocumentReader(CDataAccess& db, std::vector<std::string> wids,
                         std::chrono::milliseconds batchTime = kBatchTime);
    ~RecordDocumentReader();
    RecordDocumentReader(const RecordDocumentReader&) = delete;
    RecordDocumentReader& operator=(const RecordDocumentReader&) = delete;

    // Moves on to the next record of the list that the database still holds.
    [[nodiscard]] Step Next(std::string& error);
    const std::string& Id() const { return m_id; }     // WID
    const std::string& Owner() const { return m_rid; } // RID
    // The stored document (SJ) as the database hands it over, valid until the next Next or Pause; empty when the
    // record holds no bytes.
    std::string_view Document() const { return m_document; }
    // How many records of the list are done with: handed over, or found deleted.
    std::size_t Settled() const { return m_settled; }
    // Ends the database's read now (before a write, which must not run beside it); the records of the batch not
    // yet handed over come with the next one.
    void Pause();

private:
    // Starts the next batch: the records a pause or the time left over first, then the next ones of the list.
    void StartBatch();
    // Hands over the current row of the batch, if it is one of the records asked for.
    bool TakeRow();
    // Ends the batch's read. The records not handed over are kept in keepFor (for the next batch, or for reading
    // one by one after the database refused the batch); without it they were deleted.
    void EndBatch(std::vector<std::size_t>* keepFor);
    // Reads the first record of a refused batch on its own: End when it was deleted.
    Step NextSingle(std::string& error);

    CDataAccess& m_db;
    std::vector<std::string> m_wids;
    std::chrono::milliseconds m_batchTime;
    std::unique_ptr<PreparedRead> m_batchQuery;
    std::unique_ptr<PreparedRead> m_singleQuery; // for records whose batch the database refused
    std::size_t m_nextListed = 0;                // the first record of the list not yet in a batch
    std::vector<std::size_t> m_leftOver;         // records of an ended batch, not handed over yet
    std::vector<std::size_t> m_oneByOne;         // records of a refused batch, read each on its own
    std::vector<std::size_t> m_batch;            // the records of the batch being read
    std::vector<bool> m_handed;                  // of the batch's records
    std::chrono::steady_clock::time_point m_batchStart;
    bool m_reading = false;
    bool m_rowUsed = false; // the batch's current row was looked at: the next one is read first
    std::size_t m_settled = 0;
    std::string m_id;
    std::string m_rid;
    std::string_view m_document;
};

} // namespace archive
