#pragma once

#include "app/controls/CPercentProgressCtrl.h"
#include "app/controls/CSkinButton.h"
#include "app/dialogs/CSkinDialog.h"

#include <string>
#include <vector>

class CVELMApp;
extern CVELMApp theApp;

// Rebuilds the statistics tables: drops them, then reads every stored form into an off-screen form
// view whose table blocks the collector turns into rows, written for many records at a time. Between
// records the window repaints; while the run lasts nothing can start it again or close the dialog
// under it.
class CDlgBatchUpdateStat : public CSkinDialog {
public:
    static constexpr int kUpdate = 1175;
    static constexpr int kProgress = 1099;
    static constexpr const char* kSucceeded = "批量更新统计信息成功！";

    explicit CDlgBatchUpdateStat(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgBatchUpdateStat() override;

    // Runs the refresh; false when one is running already.
    bool OnBatchUpdate();
    bool IsRunning() const { return m_bRunning; }

    CPercentProgressCtrl m_progress;
    CSkinButton m_btnUpdate;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool PreTranslateMessage(QKeyEvent* event) override;

private:
    void SetRunning(bool running);
    // Loads one stored form for the collector and writes its rows; false after a collector error.
    bool RefreshRecord(const std::string& wid);

    // Writes the rows of the records read since the last write in one batch; false after an error.
    bool WritePending();

    // The statistics rows of one record, not yet written.
    struct PendingRows {
        std::vector<std::string> statements;
    };
    // Records whose rows go to the database together: one commit each instead of one per record.
    static constexpr std::size_t kRecordsPerBatch = 200;

    CVELMApp& m_app;
    bool m_bRunning = false;
    std::vector<PendingRows> m_pending;
};
