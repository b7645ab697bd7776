#include "app/org/statistics/CDlgBatchUpdateStat.h"

#include "app/forms/CReportView.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/store/RecordLookup.h"
#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "org/context/CArchiveContext.h"

#include <QKeyEvent>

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

bool CDlgBatchUpdateStat::ListRecords(std::vector<std::string>& wids) {
    std::string error;
    if (!archive::ListRecordIds(*m_app.m_pDataAccess, wids, error)) {
        Warn(WithCause(kListFailed, error));
        return false;
    }
    return true;
}

bool CDlgBatchUpdateStat::HoldsOtherDocument(const std::string& wid) {
    const int kind = archive::RecordKindOf(*m_app.m_pDataAccess, wid);
    return kind == kArchiveExcel || kind == kArchiveWord || kind == kArchivePdf;
}

CDlgBatchUpdateStat::Outcome CDlgBatchUpdateStat::RefreshRecord(CReportView& view, const std::string& wid) {
    CDataAccess& db = *m_app.m_pDataAccess;
    archive::RecordDocument record;
    std::string readFailure;
    if (!archive::ReadRecordDocument(db, wid, record, readFailure)) {
        Warn(WithCause(kRecordFailed, readFailure));
        return Outcome::Refused;
    }
    if (!record.found) {
        // Deleted since the list was read: nothing to count.
        return Outcome::Counted;
    }
    const ado::Variant& document = record.document;
    // The stored values and ids are kept: the form is not filled from a person as a new one would be.
    m_app.m_curArchive.m_bFreshTemplate = 0;
    m_app.m_curArchive.m_strRID = record.rid;
    m_app.m_curArchive.m_strWID = wid;
    if (document.GetKind() != ado::Variant::Kind::Bytes || document.AsBytes().empty()) {
        // A record without a document holds no form: nothing to count.
        return Outcome::Counted;
    }
    // The document's bytes go straight to the reader; nothing outside the program reads them.
    const ado::Bytes& bytes = document.AsBytes();
    std::string readError;
    if (!view.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        readError = view.LastError().empty() ? std::string(kUnreadableDocument) : view.LastError();
    }
    if (!readError.empty()) {
        // Whatever a broken document handed over before it broke is not counted.
        m_app.ClearStatisticsTables();
        // Word, Excel and PDF archives hold no form, so they have nothing to count. Their kind is asked only
        // now: it is stored behind the document, and reading it for every record would cost a second pass
        // over every document.
        if (HoldsOtherDocument(wid)) {
            return Outcome::Counted;
        }
        Warn(WithCause(kRecordFailed, readError));
        return Outcome::Failed;
    }
    // The rows wait for the next write of a batch; a table the form needs is made at once.
    PendingRows pending;
    const std::string error =
        forms::PrepareStatistics(db, db.m_iDbType, m_app.m_arrStatTables, m_app.m_curArchive.m_strRID,
                                 m_app.m_curArchive.m_strWID, pending.statements, m_tables);
    m_app.ClearStatisticsTables();
    if (!error.empty()) {
        Warn(error);
        return Outcome::Failed;
    }
    if (!pending.statements.empty()) {
        m_pending.push_back(std::move(pending));
    }
    return Outcome::Counted;
}

bool CDlgBatchUpdateStat::WritePending() {
    std::vector<std::vector<std::string>> perArchive;
    for (PendingRows& rows : m_pending) {
        perArchive.push_back(std::move(rows.statements));
    }
    m_pending.clear();
    // A refused batch is written again record by record, so that every failing one is told.
    std::vector<std::string> errors;
    const bool written = forms::WritePreparedStatistics(*m_app.m_pDataAccess, perArchive, errors);
    for (const std::string& error : errors) {
        Warn(error);
    }
    return written;
}

bool CDlgBatchUpdateStat::Refresh(ui::WorkMonitor& monitor) {
    // The records are listed before anything is dropped: a database that cannot list them keeps the
    // tables of the last refresh.
    std::vector<std::string> records;
    if (!ListRecords(records)) {
        return false;
    }
    const std::string dropError = m_app.DropStatisticsTables();
    if (!dropError.empty()) {
        Warn(dropError);
        return false;
    }
    m_tables.clear();
    m_pending.clear();
    m_progress.SetRange32(0, static_cast<int>(records.size()));
    m_progress.SetPos(0);
    bool succeeded = true;
    // One off-screen view reads every form in turn: it lets each one go once its cells handed their blocks
    // over.
    CReportView view(m_app, nullptr);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Outcome outcome = RefreshRecord(view, records[i]);
        if (outcome != Outcome::Counted) {
            succeeded = false;
        }
        if (outcome == Outcome::Refused) {
            // The database itself refused the record: the records after it would only fail the same way.
            break;
        }
        if (m_pending.size() >= kRecordsPerBatch && !WritePending()) {
            succeeded = false;
        }
        m_progress.SetPos(static_cast<int>(i) + 1);
        monitor.SetPos(static_cast<int>((i + 1) * 100 / records.size()));
        monitor.Tick();
    }
    if (!WritePending()) {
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
    {
        LongWork work(kWaitText);
        succeeded = work.InSlices([this](ui::WorkMonitor& monitor) { return Refresh(monitor); });
    }
    m_app.m_curArchive.Clear();
    SetRunning(false);
    if (succeeded) {
        ui::MessageBox(kSucceeded, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(ui::IDOK);
    }
    return true;
}
