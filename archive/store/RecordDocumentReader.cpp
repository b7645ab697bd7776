#include "archive/store/RecordDocumentReader.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "platform/ado/sql/SqlLexer.h"

#include <algorithm>

namespace archive {
namespace {

// The id comes back with each row: a batch's rows come in the database's order, not in the list's. The places
// a shorter batch leaves over hold nulls, which match no row, so that one statement serves every batch.
std::string BatchQuery() {
    std::string sql = "select wid,rid,sj from ad02 where wid in (?";
    for (std::size_t i = 1; i < RecordDocumentReader::kBatchRecords; ++i) {
        sql += ",?";
    }
    return sql + ")";
}

// The id is known already: reading it again would walk the whole document stored before it.
constexpr const char* kSingleQuery = "select rid,sj from ad02 where wid=?";

} // namespace

RecordDocumentReader::RecordDocumentReader(CDataAccess& db, std::vector<std::string> wids,
                                           std::chrono::milliseconds batchTime)
    : m_db(db), m_wids(std::move(wids)), m_batchTime(batchTime) {}

RecordDocumentReader::~RecordDocumentReader() = default;

RecordDocumentReader::Step RecordDocumentReader::Next(std::string& error) {
    m_id.clear();
    m_rid.clear();
    m_document = {};
    if (m_singleQuery) {
        m_singleQuery->Finish();
    }
    for (;;) {
        if (m_reading) {
            if (m_rowUsed) {
                m_rowUsed = false;
                if (std::chrono::steady_clock::now() - m_batchStart >= m_batchTime) {
                    EndBatch(&m_leftOver);
                    continue;
                }
                if (!m_batchQuery->MoveNext()) {
                    EndBatch(&m_oneByOne);
                    continue;
                }
            }
            if (m_batchQuery->IsEOF()) {
                EndBatch(nullptr); // the records that did not come were deleted since the list was made
                continue;
            }
            if (TakeRow()) {
                return Step::Record;
            }
            continue;
        }
        if (!m_oneByOne.empty()) {
            const Step step = NextSingle(error);
            if (step != Step::End) {
                return step;
            }
            continue;
        }
        if (m_leftOver.empty() && m_nextListed == m_wids.size()) {
            return Step::End;
        }
        StartBatch();
    }
}

void RecordDocumentReader::Pause() {
    m_document = {};
    if (m_reading) {
        EndBatch(&m_leftOver);
    }
    if (m_singleQuery) {
        m_singleQuery->Finish();
    }
}

void RecordDocumentReader::StartBatch() {
    m_batch = std::move(m_leftOver);
    m_leftOver.clear();
    while (m_batch.size() < kBatchRecords && m_nextListed < m_wids.size()) {
        m_batch.push_back(m_nextListed++);
    }
    m_handed.assign(m_batch.size(), false);
    std::vector<ado::Variant> values(kBatchRecords);
    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        values[i] = ado::Variant(m_wids[m_batch[i]]);
    }
    if (!m_batchQuery) {
        m_batchQuery = m_db.PrepareRead(BatchQuery());
    }
    m_batchStart = std::chrono::steady_clock::now();
    m_reading = true;
    m_rowUsed = false;
    if (!m_batchQuery->Run(values)) {
        // Read again one by one, so that the record the database refuses is the one told.
        EndBatch(&m_oneByOne);
    }
}

bool RecordDocumentReader::TakeRow() {
    m_rowUsed = true;
    const std::string wid = CFuncString::VariantToString(m_batchQuery->Value(0));
    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        if (!m_handed[i] && ado::sql::EqualsNoCase(m_wids[m_batch[i]], wid)) {
            m_handed[i] = true;
            ++m_settled;
            m_id = m_wids[m_batch[i]];
            m_rid = CFuncString::VariantToString(m_batchQuery->Value(1));
            if (m_batchQuery->KindOf(2) == ado::Variant::Kind::Bytes) {
                m_document = m_batchQuery->Bytes(2);
            }
            return true;
        }
    }
    return false; // a row asked for twice
}

void RecordDocumentReader::EndBatch(std::vector<std::size_t>* keepFor) {
    m_batchQuery->Finish();
    m_reading = false;
    m_rowUsed = false;
    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        if (m_handed[i]) {
            continue;
        }
        if (keepFor != nullptr) {
            keepFor->push_back(m_batch[i]);
        } else {
            ++m_settled;
        }
    }
    m_batch.clear();
    m_handed.clear();
}

RecordDocumentReader::Step RecordDocumentReader::NextSingle(std::string& error) {
    const std::size_t index = m_oneByOne.front();
    if (!m_singleQuery) {
        m_singleQuery = m_db.PrepareRead(kSingleQuery);
    }
    if (!m_singleQuery->Run({ado::Variant(m_wids[index])})) {
        error = m_db.m_strError;
        return Step::Refused;
    }
    m_oneByOne.erase(m_oneByOne.begin());
    ++m_settled;
    if (m_singleQuery->IsEOF()) {
        return Step::End; // deleted: on to the next
    }
    m_id = m_wids[index];
    m_rid = CFuncString::VariantToString(m_singleQuery->Value(0));
    if (m_singleQuery->KindOf(1) == ado::Variant::Kind::Bytes) {
        m_document = m_singleQuery->Bytes(1);
    }
    return Step::Record;
}

} // namespace archive
