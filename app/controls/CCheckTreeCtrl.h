#pragma once

#include "app/controls/CheckTreeRules.h"
#include "platform/ui/Messages.h"

#include <QTreeWidget>
#include <string_view>
#include <vector>

struct OrgNode;

// What the check-box tree sends its parent when the user ticks or clears an item's box: a click
// notification (code NM_CLICK) with the item and its new state. The parent applies SetSubtreeCheck and
// UpdateParentChecks with that state.
struct CheckTreeNotify {
    ui::NMHDR hdr;
    QTreeWidgetItem* item = nullptr;
    bool checked = false;
};

// A tree with check boxes over the units and persons of the organisation: each item carries the
// OrgNode of its unit or person, and the checks follow the tree's structure.
class CCheckTreeCtrl : public QTreeWidget, private CheckTreeAccess {
public:
    explicit CCheckTreeCtrl(QWidget* parent = nullptr);
    ~CCheckTreeCtrl() override;

    // Adds an item with a check box under the parent (null: at the top level) showing the node's record;
    // the node learns its item.
    QTreeWidgetItem* InsertItem(std::string_view text, QTreeWidgetItem* parent = nullptr, OrgNode* node = nullptr);
    // The same item made in no tree, to be added with its children at once: touches no widget (a worker makes the
    // items of an organisation).
    static QTreeWidgetItem* NewItem(std::string_view text, OrgNode* node);
    OrgNode* GetItemData(const QTreeWidgetItem* item) const;
    void SetItemData(QTreeWidgetItem* item, OrgNode* node);
    bool GetCheck(const QTreeWidgetItem* item) const;
    void SetCheck(QTreeWidgetItem* item, bool checked);

    void SetSubtreeCheck(QTreeWidgetItem* item, bool checked);
    void UpdateParentChecks(QTreeWidgetItem* item, bool checked);
    void GetCheckedItems(std::vector<QTreeWidgetItem*>& items) const;
    void CheckByRankGroup(std::string_view group);
    void SetAllChecks(bool checked);

private:
    Item ParentOf(Item item) const override;
    Item FirstChildOf(Item item) const override;
    Item NextSiblingOf(Item item) const override;
    bool IsChecked(Item item) const override;
    void SetChecked(Item item, bool checked) override;
    const OrgNode* NodeOf(Item item) const override;

    void OnItemChanged(QTreeWidgetItem* item, int column);

    bool m_bSetting = false;
    // The walks go from sibling to sibling: where the last sibling found lies serves the next step at once, as
    // finding an item among its siblings is a pass over them all (tens of thousands of persons in one unit).
    mutable const QTreeWidgetItem* m_pSiblingParent = nullptr;
    mutable int m_nSiblingIndex = 0;
};
