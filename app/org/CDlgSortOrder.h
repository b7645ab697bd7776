#pragma once

#include "app/controls/CEditSearch.h"
#include "app/controls/CLabelCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/tree/OrgNode.h"

#include <chrono>
#include <QIcon>
#include <array>
#include <memory>
#include <vector>

class CVELMApp;
class QTreeWidget;
class QTreeWidgetItem;
extern CVELMApp theApp;

// "单位/人员排序": the whole tree of units and persons in a tree of its own; the buttons move the item last
// clicked or found up, down or to one of the first ten places among its siblings, and every move writes
// the siblings' order numbers at once.
class CDlgSortOrder : public CSkinDialog {
public:
    explicit CDlgSortOrder(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgSortOrder() override;

    static constexpr int kTimerButtons = 1001;
    static constexpr const char* kSaveFailed = "修改数据失败！\r\n";
    // A move of many siblings is written behind a window.
    static constexpr const char* kSaving = "正在保存排序，请稍候...";
    static constexpr std::chrono::milliseconds kSavingWindowDelay{300};
    // The ten place buttons, places 1 to 10.
    static constexpr std::array<int, 10> kPlaceButtons = {1112, 1114, 1115, 1117, 1119, 1121, 1124, 1126, 1128, 1129};
    static constexpr int kUp = 1063;
    static constexpr int kDown = 1130;

    // 1 once any order was written; the command then rebuilds the tree panel.
    int m_bChanged = 0;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_hCurrent = nullptr;

    // The item of the id becomes current, shown with its ancestors expanded.
    void SelectById(const std::string& id);
    void MakeCurrent(QTreeWidgetItem* item);
    // Moves the current item by a button (kMoveUp, kMoveDown or a place 1..10).
    void Move(int button);
    void UpdateButtons();

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadAndBuild();
    // Stores the order of the parent's children; false (told) when nothing was stored.
    bool SaveOrder(QTreeWidgetItem* parent);

    CVELMApp& m_app;
    CEditSearch m_search;
    CLabelCtrl m_label;
    CSkinButton m_btnClose;
    std::array<CSkinButton, 12> m_moveButtons;
    std::vector<QIcon> m_icons;
    std::vector<std::unique_ptr<OrgNode>> m_records;
};
