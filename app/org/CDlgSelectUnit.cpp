/*
 * Shows the stored units as a tree and returns the id and name of the one picked. A mouse press
 * reaches ClickAt through the event filter, which keeps the item in m_hCurrent and shows its path;
 * the select button then reads that item in OnSelect. The records read at opening are kept in
 * m_records while the dialog is up and are dropped in OnDestroy.
 */
#include "app/org/CDlgSelectUnit.h"

#include "app/controls/TreeHelpers.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "org/tree/OrgNodeLoader.h"

#include <QMouseEvent>
#include <QTreeWidget>

namespace {

constexpr int kSelect = 1034;

int UnitImage(const OrgNode&, bool topLevel) {
    return topLevel ? 0 : 2;
}

} // namespace

CDlgSelectUnit::CDlgSelectUnit(QWidget* parent, CVELMApp& app) : CSkinDialog(IDD_DLG_SELECT_UNIT, parent), m_app(app) {
    RegisterPersonTemplates();
    m_strCaption = "选择单位...";
}

CDlgSelectUnit::~CDlgSelectUnit() = default;

bool CDlgSelectUnit::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kSelect, &m_btnSelect);
    OnCommandId(kSelect, [this] { OnSelect(); });
    m_icons = orgwidgets::TreeIcons();
    m_tree = orgwidgets::CreateTree(this, GetDlgItem(IDC_TREE_PLACE), IDC_DYNAMIC_TREE);
    if (m_app.m_fontDialog) {
        m_tree->setFont(m_app.m_fontDialog->QtFont());
    }
    // A Qt scroll area gets its mouse events on the viewport, so the filter sits there and not on
    // the tree widget.
    m_tree->viewport()->installEventFilter(this);
    SubclassDlgItem(IDC_PATH_LABEL, &m_label);
    m_label.SetFontBold(true);
    m_label.SetTextColor(0xFF0000);
    ui::SetWindowText(&m_label, "/");
    m_records = orgwidgets::ReadRecords(m_app.m_pDataAccess, &OrgNodeLoader::LoadUnitOutline);
    orgwidgets::FillTree(m_tree, m_records, false, {}, m_icons, UnitImage);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        top->setExpanded(top->childCount() > 0);
    }
    return true;
}

void CDlgSelectUnit::OnDestroy() {
    CSkinDialog::OnDestroy();
    m_records.clear();
}

bool CDlgSelectUnit::eventFilter(QObject* watched, QEvent* event) {
    if (m_tree != nullptr && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        ClickAt(m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        // A press beside the items is swallowed once ClickAt has cleared the selection; a press on
        // an item goes on to the tree, which still expands and collapses it.
        return m_hCurrent == nullptr;
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CDlgSelectUnit::ClickAt(QTreeWidgetItem* item) {
    m_hCurrent = item;
    if (item != nullptr) {
        m_tree->setCurrentItem(item);
        item->setSelected(true);
        ui::SetWindowText(&m_label, "/" + GetTreeItemPath(m_tree, item, "/"));
    } else {
        m_tree->clearSelection();
        ui::SetWindowText(&m_label, "/");
    }
}

void CDlgSelectUnit::OnSelect() {
    const OrgNode* unit = orgwidgets::NodeOf(m_hCurrent);
    // Without a unit the dialog stays open and the result fields keep their values.
    if (unit == nullptr) {
        ui::MessageBox("必须要选中一个单位才能进行此操作！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // The result is taken before the dialog ends, because OnDestroy clears the records that hold
    // the unit.
    m_strUnitId = unit->ID;
    m_strUnitName = unit->MC;
    EndDialog(ui::IDOK);
}
