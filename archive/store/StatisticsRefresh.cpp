#include "archive/store/StatisticsRefresh.h"

#include "archive/store/RecordLookup.h"
#include "org/context/CArchiveContext.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "forms/store/StatisticsRead.h"
#include "forms/store/StatisticsTables.h"
#include "platform/ui/core/WorkMonitor.h"

#include <algorithm>

namespace archive {
namespace {

constexpr const char* kUnreadableDocument = "档案内容无法识别";
// Rows that go to the database together: one commit for them all instead of one per record. A commit waits for the
// disk, and on a busy disk each wait costs more than reading a record, so a batch holds as many rows as memory
// allows (a few MB of statements), which is every row of most organisations' refresh.
constexpr std::size_t kStatementsPerBatch = 20000;

// The record as the clerk knows it: its person and its file name; the id when the database cannot say.
std::string NameOf(CDataAccess& db, const std::string& wid) {
    const std::string quoted = SqlQuoteText(wid);
    const std::string file = db.QueryValue("select wjm from ad02 where wid=" + quoted);
    const std::string person =
        db.QueryValue("select b.mc from ad02 a inner join ad01 b on a.rid=b.id where a.wid=" + quoted);
    if (file.empty()) {
        return wid;
    }
    return person.empty() ? "'" + file + "'" : person + " '" + file + "'";
}

class Refresh {
public:
    Refresh(CDataAccess& db, ui::WorkMonitor& monitor, const StatisticsRefreshOptions& options)
        : m_db(db), m_monitor(monitor), m_options(options), m_session(options.edition) {
        m_session.readerWatch = options.readerWatch;
    }

    StatisticsRefreshOutcome Run() {
        std::vector<std::string> records;
        std::string error;
        if (!ListRecordIds(m_db, records, error)) {
            m_outcome.stopped = error;
            return m_outcome;
        }
        if (const std::string dropError = forms::DropStatisticsTables(m_db, m_db.m_iDbType); !dropError.empty()) {
            m_outcome.stopped = dropError;
            return m_outcome;
        }
        m_count = static_cast<int>(records.size());
        Progress(0);
        RecordDocumentReader documents(m_db, std::move(records), m_options.batchTime);
        for (;;) {
            std::string readFailure;
            const RecordDocumentReader::Step step = documents.Next(readFailure);
            if (step == RecordDocumentReader::Step::End) {
                break;
            }
            if (step == RecordDocumentReader::Step::Refused) {
                m_outcome.stopped = readFailure;
                break;
            }
            RefreshRecord(documents);
            if (m_pendingStatements >= kStatementsPerBatch) {
                documents.Pause(); // the rows' writes never run beside the read
                WritePending();
            }
            Progress(static_cast<int>(documents.Settled()));
        }
        documents.Pause();
        WritePending();
        Progress(m_count);
        return m_outcome;
    }

private:
    // The statistics rows of one record, not yet written.
    struct Pending {
        std::string wid;
        std::vector<std::string> statements;
    };

    // The bar moves by the hundredth: a step for every record would queue thousands of repaints on the window
    // thread for a bar that cannot show them.
    void Progress(int done) {
        const int percent = m_count == 0 ? 0 : done * 100 / m_count;
        if (percent == m_shownPercent && done != 0 && done != m_count) {
            return;
        }
        m_shownPercent = percent;
        if (m_options.progress) {
            m_options.progress(m_count, done);
        }
        m_monitor.SetPos(percent);
    }

    void Fail(const std::string& wid, const std::string& cause) {
        m_outcome.failed.push_back({NameOf(m_db, wid), cause});
    }

    void RefreshRecord(RecordDocumentReader& records) {
        if (records.Document().empty()) {
            ++m_outcome.passedOver; // a record without a document has nothing to count
            return;
        }
        // The document's bytes go from where the database holds them straight to the reader; nothing outside the
        // program reads them.
        const std::string wid = records.Id();
        std::string readError;
        m_session.Clear();
        if (!forms::ReadFormStatistics(m_session, records.Document(), readError)) {
            // Word, Excel and PDF archives hold no form, so they have nothing to count. Their kind is asked only
            // now: it is stored behind the document, and reading it for every record would cost a second pass over
            // every document.
            const int kind = RecordKindOf(m_db, wid);
            if (kind == kArchiveExcel || kind == kArchiveWord || kind == kArchivePdf) {
                ++m_outcome.passedOver;
                return;
            }
            records.Pause();
            Fail(wid, readError.empty() ? std::string(kUnreadableDocument) : readError);
            return;
        }
        // A block met for the first time in the run may have its table made: no write runs beside the read.
        if (std::any_of(m_session.Tables().begin(), m_session.Tables().end(),
                        [this](const forms::StatTableRef& block) { return !m_tables.contains(block.name); })) {
            records.Pause();
        }
        // The rows wait for the next write of a batch; a table the form needs is made at once.
        Pending pending{wid, {}};
        const std::string error = forms::PrepareStatistics(m_db, m_db.m_iDbType, m_session.Tables(), records.Owner(),
                                                           wid, pending.statements, m_tables);
        m_session.Clear();
        if (!error.empty()) {
            records.Pause();
            Fail(wid, error);
            return;
        }
        m_pendingStatements += pending.statements.size();
        m_pending.push_back(std::move(pending));
    }

    // Writes the rows of the records read since the last write in one batch.
    void WritePending() {
        std::vector<std::vector<std::string>> perArchive;
        for (Pending& rows : m_pending) {
            perArchive.push_back(std::move(rows.statements));
        }
        // A refused batch is written again record by record, so that every failing one is named.
        forms::StatisticsWriteFailures failures;
        [[maybe_unused]] const bool written = forms::WritePreparedStatistics(m_db, perArchive, failures);
        std::size_t failed = 0;
        for (const auto& [index, cause] : failures) {
            Fail(m_pending[index].wid, cause);
            ++failed;
        }
        m_outcome.updated += m_pending.size() - failed;
        m_pending.clear();
        m_pendingStatements = 0;
    }

    CDataAccess& m_db;
    ui::WorkMonitor& m_monitor;
    const StatisticsRefreshOptions& m_options;
    forms::StatisticsSession m_session;
    forms::StatisticsTableCache m_tables;
    std::vector<Pending> m_pending;
    std::size_t m_pendingStatements = 0;
    StatisticsRefreshOutcome m_outcome;
    int m_count = 0;
    int m_shownPercent = -1;
};

} // namespace

StatisticsRefreshOutcome RefreshStatistics(CDataAccess& db, ui::WorkMonitor& monitor,
                                           const StatisticsRefreshOptions& options) {
    return Refresh(db, monitor, options).Run();
}

} // namespace archive
