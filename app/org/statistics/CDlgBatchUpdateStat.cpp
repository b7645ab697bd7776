#include "app/org/statistics/CDlgBatchUpdateStat.h"

#include "app/forms/CReportView.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "forms/document/WorkingFolder.h"
#include "forms/store/StatisticsTables.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <fstream>

namespace {

void Warn(const std::string& text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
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

bool CDlgBatchUpdateStat::RefreshRecord(const std::string& wid) {
    CDataAccess& db = *m_app.m_pDataAccess;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select rid,wid,sj from ad02 where wid=" + SqlQuoteText(wid), rs) || rs->IsEOF()) {
        return true;
    }
    const ado::Variant blob = rs->GetCollect("sj");
    const std::string path = forms::NewWorkingFilePath(".vrx");
    if (!path.empty()) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (blob.GetKind() == ado::Variant::Kind::Bytes && file) {
            const ado::Bytes& bytes = blob.AsBytes();
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The stored values and ids are kept: the form is not filled from a person as a new one would be.
    m_app.m_curArchive.m_bFreshTemplate = 0;
    m_app.m_curArchive.m_strRID = CFuncString::VariantToString(rs->GetCollect("rid"));
    m_app.m_curArchive.m_strWID = CFuncString::VariantToString(rs->GetCollect("wid"));
    rs->Close();
    if (!path.empty()) {
        CReportView view(m_app, nullptr);
        view.LoadFromFile(path);
        std::remove(path.c_str());
    }
    // The rows wait for the next write of a batch; a table the form needs is made at once.
    PendingRows pending;
    const std::string error =
        forms::PrepareStatistics(db, db.m_iDbType, m_app.m_arrStatTables, m_app.m_curArchive.m_strRID,
                                 m_app.m_curArchive.m_strWID, pending.statements);
    m_app.ClearStatisticsTables();
    if (!error.empty()) {
        Warn(error);
        return false;
    }
    if (!pending.statements.empty()) {
        m_pending.push_back(std::move(pending));
    }
    return true;
}

bool CDlgBatchUpdateStat::WritePending() {
    CDataAccess& db = *m_app.m_pDataAccess;
    std::vector<std::string> all;
    for (const PendingRows& rows : m_pending) {
        all.insert(all.end(), rows.statements.begin(), rows.statements.end());
    }
    bool written = all.empty() || db.ExecuteBatch(all);
    if (!written) {
        // The batch left nothing behind: each record again on its own, so that every failing one is told.
        written = true;
        for (const PendingRows& rows : m_pending) {
            if (!db.ExecuteBatch(rows.statements)) {
                Warn(db.m_strError);
                written = false;
            }
        }
    }
    m_pending.clear();
    return written;
}

bool CDlgBatchUpdateStat::OnBatchUpdate() {
    if (m_bRunning) {
        return false;
    }
    SetRunning(true);
    const std::string dropError = m_app.DropStatisticsTables();
    if (!dropError.empty()) {
        SetRunning(false);
        Warn(dropError);
        return true;
    }
    std::vector<std::string> ids;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (m_app.m_pDataAccess->OpenRecordset("select wid from ad02", rs)) {
        for (; !rs->IsEOF(); rs->MoveNext()) {
            ids.push_back(CFuncString::VariantToString(rs->GetCollect(0L)));
        }
        rs->Close();
    }
    m_progress.SetRange32(0, static_cast<int>(ids.size()));
    m_progress.SetPos(0);
    bool succeeded = true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!RefreshRecord(ids[i])) {
            succeeded = false;
        }
        if (m_pending.size() >= kRecordsPerBatch && !WritePending()) {
            succeeded = false;
        }
        m_progress.SetPos(static_cast<int>(i) + 1);
        QApplication::processEvents();
    }
    if (!WritePending()) {
        succeeded = false;
    }
    m_app.m_curArchive.Clear();
    SetRunning(false);
    if (succeeded) {
        ui::MessageBox(kSucceeded, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(ui::IDOK);
    }
    return true;
}
