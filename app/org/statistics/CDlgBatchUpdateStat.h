#pragma once

#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "archive/store/RecordDocumentReader.h"
#include "archive/store/StatisticsRefresh.h"
#include "common/widgets/CSkinButton.h"

#include <chrono>
#include <functional>
#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The dialog of the batch refresh of the statistics tables (archive::RefreshStatistics). The refresh runs on a
// worker of the runner of long work (it grows with the archives), so the wait window and the bar keep moving; while
// it lasts nothing can start it again or close the dialog under it. It ends with one box: success with the number of
// archives it updated only when every record was read and written, else the failure with every archive that failed.
class CDlgBatchUpdateStat : public CSkinDialog {
public:
    static constexpr int kUpdate = 1175;
    static constexpr int kProgress = 1099;
    static constexpr const char* kSucceeded = "批量更新统计信息成功！";
    static constexpr const char* kFailed = "批量更新统计信息失败！";
    static constexpr const char* kWaitText = "正在更新统计信息，请稍候...";

    explicit CDlgBatchUpdateStat(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgBatchUpdateStat() override;

    // Runs the refresh; false when one is running already.
    bool OnBatchUpdate();
    bool IsRunning() const { return m_bRunning; }

    // What the box of a refresh says (the success's count, or the failure's headline with the count).
    static std::string SuccessText(const archive::StatisticsRefreshOutcome& outcome);
    static std::string FailureHeadline(const archive::StatisticsRefreshOutcome& outcome);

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
    void SetRunning(bool running);
    // The bar of the dialog, set from the worker.
    void ShowProgress(int range, int pos);

    CVELMApp& m_app;
    bool m_bRunning = false;
};
