#pragma once

#include "app/controls/CLabelCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/tree/OrgNode.h"

#include <QIcon>
#include <memory>
#include <string>
#include <vector>

class CVELMApp;
class QTreeWidget;
class QTreeWidgetItem;
extern CVELMApp theApp;

// "选择单位...": picks one unit from a tree of all stored units (read by the dialog itself). After OK the
// result holds the unit's id and name.
class CDlgSelectUnit : public CSkinDialog {
public:
    explicit CDlgSelectUnit(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgSelectUnit() override;

    std::string m_strUnitId;
    std::string m_strUnitName;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_hCurrent = nullptr;

    void OnSelect();
    void ClickAt(QTreeWidgetItem* item);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CVELMApp& m_app;
    CLabelCtrl m_label;
    CSkinButton m_btnSelect;
    CSkinButton m_btnClose;
    std::vector<QIcon> m_icons;
    std::vector<std::unique_ptr<OrgNode>> m_records;
};
