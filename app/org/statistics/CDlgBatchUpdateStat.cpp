/*
 * Runs one batch refresh of the statistics from a dialog and reports how it ended. OnBatchUpdate
 * checks that a database is open, locks the controls, hands the refresh to LongWork and waits for
 * its outcome. Progress comes back through ShowProgress, which passes it to the dialog's own
 * thread. The outcome then either closes the dialog with a success box or leaves it open after a
 * failure box, ready for another run.
 */
#include "app/org/statistics/CDlgBatchUpdateStat.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "app/dialogs/FailureTeller.h"
#include "org/context/CArchiveContext.h"

#include <QKeyEvent>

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

// Escape is swallowed while a run lasts; other keys still go to the base dialog.
bool CDlgBatchUpdateStat::PreTranslateMessage(QKeyEvent* event) {
    if (m_bRunning && event->key() == Qt::Key_Escape) {
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

// The flag and the three controls (start, close, title-bar close) change together, so a call with
// true needs a matching call with false or the dialog stays locked.
void CDlgBatchUpdateStat::SetRunning(bool running) {
    m_bRunning = running;
    for (int id : {kUpdate, static_cast<int>(ui::IDCANCEL), IDC_SKIN_CLOSE}) {
        EnableDlgItem(id, !running);
    }
}

// The call comes from the worker, and widgets may be touched only on their own thread, so the
// update is queued. The numbers are captured by value because the caller has moved on by the time
// it runs.
void CDlgBatchUpdateStat::ShowProgress(int range, int pos) {
    QMetaObject::invokeMethod(
        this,
        [this, range, pos] {
            m_progress.SetRange32(0, range);
            m_progress.SetPos(pos);
        },
        Qt::QueuedConnection);
}

// With 12 updated and 3 passed over, the text gives 12 and adds the 3 in brackets; with none
// passed over the brackets are left out.
std::string CDlgBatchUpdateStat::SuccessText(const archive::StatisticsRefreshOutcome& outcome) {
    std::string text = std::string(kSucceeded) + "\r\n共更新" + std::to_string(outcome.updated) + "份档案的统计信息";
    if (outcome.passedOver > 0) {
        text += "（另有" + std::to_string(outcome.passedOver) + "份档案没有可统计的表格）";
    }
    return text;
}

std::string CDlgBatchUpdateStat::FailureHeadline(const archive::StatisticsRefreshOutcome& outcome) {
    std::string headline = kFailed;
    // A run that stopped before any record was updated or failed has no counts worth showing, so
    // the bare headline stands. With 5 updated and 2 failed, the headline gives the 5 and
    // announces a list of 2.
    if (!outcome.stopped.empty() && outcome.updated == 0 && outcome.failed.empty()) {
        return headline;
    }
    headline += "\r\n已更新" + std::to_string(outcome.updated) + "份档案的统计信息";
    if (!outcome.failed.empty()) {
        headline += "，以下" + std::to_string(outcome.failed.size()) + "份档案未能更新：";
    }
    return headline;
}

// True means the call was handled, even when the refresh failed or no database was open; only a
// run already in progress gives false.
bool CDlgBatchUpdateStat::OnBatchUpdate() {
    if (m_bRunning) {
        return false;
    }
    if (m_app.m_pDataAccess == nullptr) {
        TellFailure({kFailed, "没有打开数据库"});
        return true;
    }
    SetRunning(true);
    archive::StatisticsRefreshOptions options;
    options.edition = m_app.m_iAppType;
    options.progress = [this](int count, int done) { ShowProgress(count, done); };
    options.readerWatch = m_readerWatch;
    options.batchTime = m_batchTime;
    LongWork work(kWaitText);
    const archive::StatisticsRefreshOutcome outcome =
        work.OnDatabase(*m_app.m_pDataAccess, [&options](ui::WorkMonitor& monitor, CDataAccess& db) {
            return archive::RefreshStatistics(db, monitor, options);
        });
    // The current archive is cleared after success and failure alike, since a failed run may still
    // have updated some records.
    m_app.m_curArchive.Clear();
    SetRunning(false);
    if (!outcome.Succeeded()) {
        Failure failure{FailureHeadline(outcome), outcome.stopped};
        for (const archive::StatisticsRefreshOutcome::Failed& failed : outcome.failed) {
            failure.items.push_back({failed.name, failed.cause});
        }
        TellFailure(failure);
        return true;
    }
    ui::MessageBox(SuccessText(outcome), "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    EndDialog(ui::IDOK);
    return true;
}
