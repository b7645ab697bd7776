#include "app/org/statistics/CDlgBatchUpdateStat.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/store/RecordLookup.h"
#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "org/context/CArchiveContext.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr const char* kUnreadableDocument = "档案内容无法识别";

void Warn(const std::string& text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

std::string WithCause(const char* what, const std::string& cause) {
    return cause.empty() ? std::string(what) : std::string(what) + "\r\n" + cause;
}

} // namespace

CDlgBatchUpdateStat::CDlgBatchUpdateStat(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_BATCH_UPDATE_STAT, parent), m_app(app) {
    RegisterStatisticsTemplates();
    m_strCaption = "批量更新统计信息";
}

CDlgBatchUpdateStat::~CDlgBatchUpdateStat() = default;

bool CDlgBatchUpdateStat::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(kProgress, &m_progress);
    SubclassDlgItem(kUpdate, &m_btnUpdate);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    // An empty bar at 0% until a run sets the number of records.
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    OnCommandId(kUpdate, [this] { OnBatchUpdate(); });
    return true;
}

void CDlgBatchUpdateStat::OnCancel() {
    if (!m_bRunning) {
        CSkinDialog::OnCancel();
    }
}

bool CDlgBatchUpdateStat::PreTranslateMessage(QKeyEvent* event) {
    if (m_bRunning && event->key() == Qt::Key_Escape) {
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CDlgBatchUpdateStat::SetRunning(bool running) {
    m_bRunning = running;
    for (int id : {kUpdate, static_cast<int>(ui::IDCANCEL), IDC_SKIN_CLOSE}) {
        EnableDlgItem(id, !running);
    }
}

void CDlgBatchUpdateStat::ShowProgress(int range, int pos) {
    QMetaObject::invokeMethod(
        this,
        [this, range, pos] {
            m_progress.SetRange32(0, range);
            m_progress.SetPos(pos);
        },
        Qt::QueuedConnection);
}

CDlgBatchUpdateStat::Outcome CDlgBatchUpdateStat::RefreshRecord(CDataAccess& db, archive::RecordDocumentReader& records,
                                                                forms::StatisticsSession& session) {
    if (records.Document().empty()) {
        // A record without a document: nothing to count.
        return Outcome::Counted;
    }
    // The document's bytes go from where the database holds them straight to the reader; nothing outside the
    // program reads them.
    const std::string& wid = records.Id();
    std::string readError;
    session.Clear();
    const bool read = forms::ReadFormStatistics(session, records.Document(), readError);
    if (!read) {
        // Word, Excel and PDF archives hold no form, so they have nothing to count. Their kind is asked only
        // now: it is stored behind the document, and reading it for every record would cost a second pass
        // over every document.
        const int kind = archive::RecordKindOf(db, wid);
        if (kind == kArchiveExcel || kind == kArchiveWord || kind == kArchivePdf) {
            return Outcome::Counted;
        }
        Warn(WithCause(kRecordFailed, readError.empty() ? std::string(kUnreadableDocument) : readError));
        return Outcome::Failed;
    }
    // A block met for the first time in the run may have its table made: no write runs beside the read.
    if (std::any_of(session.Tables().begin(), session.Tables().end(),
                    [this](const forms::StatTableRef& block) { return !m_tables.contains(block.name); })) {
        records.Pause();
    }
    // The rows wait for the next write of a batch; a table the form needs is made at once.
    PendingRows pending;
    const std::string error = forms::PrepareStatistics(db, db.m_iDbType, session.Tables(), records.Owner(), wid,
                                                       pending.statements, m_tables);
    session.Clear();
    if (!error.empty()) {
        Warn(error);
        return Outcome::Failed;
    }
    if (!pending.statements.empty()) {
        m_pendingStatements += pending.statements.size();
        m_pending.push_back(std::move(pending));
    }
    return Outcome::Counted;
}

bool CDlgBatchUpdateStat::WritePending(CDataAccess& db) {
    std::vector<std::vector<std::string>> perArchive;
    for (PendingRows& rows : m_pending) {
        perArchive.push_back(std::move(rows.statements));
    }
    m_pending.clear();
    m_pendingStatements = 0;
    // A refused batch is written again record by record, so that every failing one is told.
    std::vector<std::string> errors;
    const bool written = forms::WritePreparedStatistics(db, perArchive, errors);
    for (const std::string& error : errors) {
        Warn(error);
    }
    return written;
}

bool CDlgBatchUpdateStat::Refresh(ui::WorkMonitor& monitor, CDataAccess& db, int edition) {
    // The records are listed before anything is dropped: a database that cannot list them keeps the
    // tables of the last refresh.
    std::vector<std::string> records;
    std::string error;
    if (!archive::ListRecordIds(db, records, error)) {
        Warn(WithCause(kListFailed, error));
        return false;
    }
    const std::string dropError = forms::DropStatisticsTables(db, db.m_iDbType);
    if (!dropError.empty()) {
        Warn(dropError);
        return false;
    }
    m_tables.clear();
    m_pending.clear();
    m_pendingStatements = 0;
    const int count = static_cast<int>(records.size());
    ShowProgress(count, 0);
    bool succeeded = true;
    int shownPercent = 0;
    forms::StatisticsSession session(edition);
    session.readerWatch = m_readerWatch;
    archive::RecordDocumentReader documents(db, std::move(records), m_batchTime);
    // The bar moves by the hundredth: a step for every record would queue thousands of repaints on the window
    // thread for a bar that cannot show them.
    const auto showDone = [&] {
        const int done = static_cast<int>(documents.Settled());
        const int percent = count == 0 ? 0 : done * 100 / count;
        if (percent != shownPercent) {
            shownPercent = percent;
            ShowProgress(count, done);
            monitor.SetPos(percent);
        }
    };
    for (;;) {
        std::string readFailure;
        const archive::RecordDocumentReader::Step step = documents.Next(readFailure);
        if (step == archive::RecordDocumentReader::Step::End) {
            break;
        }
        if (step == archive::RecordDocumentReader::Step::Refused) {
            // The database itself refused the record: the records after it would only fail the same way.
            Warn(WithCause(kRecordFailed, readFailure));
            succeeded = false;
            break;
        }
        if (RefreshRecord(db, documents, session) != Outcome::Counted) {
            succeeded = false;
        }
        if (m_pendingStatements >= kStatementsPerBatch) {
            documents.Pause(); // the rows' writes never run beside the read
            if (!WritePending(db)) {
                succeeded = false;
            }
        }
        showDone();
    }
    showDone();
    documents.Pause();
    if (!WritePending(db)) {
        succeeded = false;
    }
    return succeeded;
}

bool CDlgBatchUpdateStat::OnBatchUpdate() {
    if (m_bRunning) {
        return false;
    }
    SetRunning(true);
    bool succeeded = false;
    if (m_app.m_pDataAccess == nullptr) {
        Warn(kListFailed);
    } else {
        const int edition = m_app.m_iAppType;
        LongWork work(kWaitText);
        succeeded = work.OnDatabase(*m_app.m_pDataAccess, [this, edition](ui::WorkMonitor& monitor, CDataAccess& db) {
            return Refresh(monitor, db, edition);
        });
    }
    m_app.m_curArchive.Clear();
    SetRunning(false);
    if (succeeded) {
        ui::MessageBox(kSucceeded, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(ui::IDOK);
    }
    return true;
}
