#pragma once

#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "archive/store/RecordDocumentReader.h"
#include "common/widgets/CSkinButton.h"
#include "forms/store/StatisticsRead.h"
#include "forms/store/StatisticsTables.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CDataAccess;
class CVELMApp;
extern CVELMApp theApp;

namespace ui {
class WorkMonitor;
}

// Rebuilds the statistics tables: drops them, then reads every stored form with a session of its own whose table
// blocks the collector turns into rows, written for many records at a time. The whole run is work on the program's
// database on a worker of the runner of long work (it grows with the archives), so the wait window and the bar
// keep moving; while it lasts nothing can start it again or close the dialog under it. Success is claimed only when
// every record was read and written; passed over without a word are only records that hold no form to count: one
// deleted since the list was read, one without a document, and Word, Excel and PDF archives.
class CDlgBatchUpdateStat : public CSkinDialog {
public:
    static constexpr int kUpdate = 1175;
    static constexpr int kProgress = 1099;
    static constexpr const char* kSucceeded = "批量更新统计信息成功！";
    static constexpr const char* kWaitText = "正在更新统计信息，请稍候...";
    static constexpr const char* kListFailed = "读取档案列表失败！";
    static constexpr const char* kRecordFailed = "读取档案失败！";

    explicit CDlgBatchUpdateStat(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgBatchUpdateStat() override;

    // Runs the refresh; false when one is running already.
    bool OnBatchUpdate();
    bool IsRunning() const { return m_bRunning; }

    // Given to the session that reads the forms (see StatisticsSession::readerWatch), on the worker.
    std::function<void(bool reading)> m_readerWatch;
    // How long the database's read of a batch of records may stay open (RecordDocumentReader).
    std::chrono::milliseconds m_batchTime = archive::RecordDocumentReader::kBatchTime;

    CPercentProgressCtrl m_progress;
    CSkinButton m_btnUpdate;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool PreTranslateMessage(QKeyEvent* event) override;

private:
    // What became of one record: its rows prepared (or none to prepare), or a warning shown for it.
    enum class Outcome { Counted, Failed };

    void SetRunning(bool running);
    // The whole run, on the worker with the database lent to it; true when every record was read and written.
    bool Refresh(ui::WorkMonitor& monitor, CDataAccess& db, int edition);
    // The bar of the dialog, set from the worker.
    void ShowProgress(int range, int pos);
    // Reads the record the reader is on as a form for the collector and prepares its rows.
    Outcome RefreshRecord(CDataAccess& db, archive::RecordDocumentReader& records, forms::StatisticsSession& session);
    // Writes the rows of the records read since the last write in one batch; false after an error.
    bool WritePending(CDataAccess& db);

    // The statistics rows of one record, not yet written.
    struct PendingRows {
        std::vector<std::string> statements;
    };
    // Rows that go to the database together: one commit for them all instead of one per record. A commit waits
    // for the disk, and on a busy disk each wait costs more than reading a record, so a batch holds as many rows as
    // memory allows (a few MB of statements), which is every row of most organisations' refresh.
    static constexpr std::size_t kStatementsPerBatch = 20000;

    CVELMApp& m_app;
    bool m_bRunning = false;
    std::vector<PendingRows> m_pending;
    std::size_t m_pendingStatements = 0;
    forms::StatisticsTableCache m_tables;
};
