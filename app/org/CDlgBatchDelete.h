#pragma once

#include "app/controls/CCheckListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <vector>

class CVELMApp;
class WindowServices;

// The persons below deputy-section rank, all ticked; the ticked ones are deleted with their archive
// records and files in one batch.
class CDlgBatchDelete : public CSkinDialog {
public:
    CDlgBatchDelete(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgBatchDelete() override;

    // 1 once something was deleted; the command then rebuilds the tree.
    int m_bChanged = 0;
    CCheckListCtrl m_list;
    CSkinButton m_btnDelete;
    CSkinButton m_btnClose;
    CSkinButton m_btnAll;
    CSkinButton m_btnInvert;
    CSkinButton m_btnRange;

    static constexpr const char* kNoneChecked = "至少要选中一条记录才能进行此操作！";
    static constexpr const char* kDeleting = "正在删除，请稍候...";
    static constexpr int kTimerCaption = 1001;

    void OnDelete();
    void UpdateDeleteCaption();
    std::vector<bool> Checks() const;
    void SetChecks(const std::vector<bool>& checks);

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    void OnListClick();

    CVELMApp& m_app;
    WindowServices& m_windows;
};
