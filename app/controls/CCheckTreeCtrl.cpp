/*
 * Shows organisation nodes as checkable tree items and tells the parent when the user changes a
 * box. The rules for spreading checks lie in CheckTreeRules, which gets this tree through the
 * CheckTreeAccess base and walks it with the small overrides below. Qt raises itemChanged for the
 * program's writes too, so these run under m_bSetting, and each item also stores its last known
 * check so that OnItemChanged can tell a real change of the box from other changes.
 */
#include "app/controls/CCheckTreeCtrl.h"

#include "org/tree/OrgNode.h"
#include "platform/ui/ControlId.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;
// The check state last seen or set. itemChanged does not say what changed in an item, so
// OnItemChanged compares against this.
constexpr int kLastCheckRole = Qt::UserRole + 1;

QTreeWidgetItem* ItemOf(CheckTreeAccess::Item item) {
    return static_cast<QTreeWidgetItem*>(item);
}

} // namespace

CCheckTreeCtrl::CCheckTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, this, &CCheckTreeCtrl::OnItemChanged);
}

CCheckTreeCtrl::~CCheckTreeCtrl() = default;

// An item outside a tree raises no itemChanged, so m_bSetting is not needed here. node->item is
// left alone; only InsertItem sets it.
QTreeWidgetItem* CCheckTreeCtrl::NewItem(std::string_view text, OrgNode* node) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kLastCheckRole, false);
    // The pointer is stored as a plain integer. The tree does not own the node, which must outlive
    // every use of GetItemData.
    item->setData(0, kNodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)));
    return item;
}

QTreeWidgetItem* CCheckTreeCtrl::InsertItem(std::string_view text, QTreeWidgetItem* parent, OrgNode* node) {
    QTreeWidgetItem* item = NewItem(text, node);
    m_bSetting = true;
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        addTopLevelItem(item);
    }
    m_bSetting = false;
    if (node != nullptr) {
        node->item = item;
    }
    return item;
}

OrgNode* CCheckTreeCtrl::GetItemData(const QTreeWidgetItem* item) const {
    return item == nullptr ? nullptr : reinterpret_cast<OrgNode*>(item->data(0, kNodeRole).value<quintptr>());
}

void CCheckTreeCtrl::SetItemData(QTreeWidgetItem* item, OrgNode* node) {
    if (item != nullptr) {
        m_bSetting = true;
        item->setData(0, kNodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)));
        m_bSetting = false;
    }
}

bool CCheckTreeCtrl::GetCheck(const QTreeWidgetItem* item) const {
    return item != nullptr && item->checkState(0) == Qt::Checked;
}

void CCheckTreeCtrl::SetCheck(QTreeWidgetItem* item, bool checked) {
    if (item == nullptr) {
        return;
    }
    m_bSetting = true;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // Keeps the stored state equal to the box. If it stayed false after the program ticked an
    // item, the user's clearing of it would look like no change and no notification would go out.
    item->setData(0, kLastCheckRole, checked);
    m_bSetting = false;
}

void CCheckTreeCtrl::SetSubtreeCheck(QTreeWidgetItem* item, bool checked) {
    CheckTreeRules::SetSubtreeCheck(*this, item, checked);
}

void CCheckTreeCtrl::UpdateParentChecks(QTreeWidgetItem* item, bool checked) {
    CheckTreeRules::UpdateParentChecks(*this, item, checked);
}

// Appends to the caller's vector without clearing it first.
void CCheckTreeCtrl::GetCheckedItems(std::vector<QTreeWidgetItem*>& items) const {
    std::vector<Item> found;
    CheckTreeRules::GetCheckedItems(*this, found);
    for (Item item : found) {
        items.push_back(ItemOf(item));
    }
}

void CCheckTreeCtrl::CheckByRankGroup(std::string_view group) {
    CheckTreeRules::CheckByRankGroup(*this, group);
}

void CCheckTreeCtrl::SetAllChecks(bool checked) {
    CheckTreeRules::SetAllChecks(*this, checked);
}

CheckTreeAccess::Item CCheckTreeCtrl::ParentOf(Item item) const {
    return item == nullptr ? nullptr : ItemOf(item)->parent();
}

// A null item stands for the invisible root, so a walk over the whole tree starts from null and
// gets the first top-level item.
CheckTreeAccess::Item CCheckTreeCtrl::FirstChildOf(Item item) const {
    const QTreeWidgetItem* node = item == nullptr ? invisibleRootItem() : ItemOf(item);
    return node->childCount() > 0 ? node->child(0) : nullptr;
}

CheckTreeAccess::Item CCheckTreeCtrl::NextSiblingOf(Item item) const {
    if (item == nullptr) {
        return nullptr;
    }
    QTreeWidgetItem* at = ItemOf(item);
    // parent() is null for a top-level item, whose siblings are found under the invisible root.
    const QTreeWidgetItem* parent = at->parent() != nullptr ? at->parent() : invisibleRootItem();
    // The hint is trusted only if the child at that index is still this item, so nested walks or
    // inserted items cost a search but never give a wrong sibling. After returning child 7 of a
    // unit, the next call finds it at index 7 and returns child 8 directly.
    const bool hinted =
        parent == m_pSiblingParent && m_nSiblingIndex < parent->childCount() && parent->child(m_nSiblingIndex) == at;
    const int index = hinted ? m_nSiblingIndex : parent->indexOfChild(at);
    m_pSiblingParent = parent;
    m_nSiblingIndex = index + 1;
    return index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
}

bool CCheckTreeCtrl::IsChecked(Item item) const {
    return GetCheck(ItemOf(item));
}

void CCheckTreeCtrl::SetChecked(Item item, bool checked) {
    SetCheck(ItemOf(item), checked);
}

const OrgNode* CCheckTreeCtrl::NodeOf(Item item) const {
    return GetItemData(ItemOf(item));
}

// Leaves early for the program's own writes and for changes that did not touch the box, so the
// parent hears only of a box that really flipped.
void CCheckTreeCtrl::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (m_bSetting || column != 0) {
        return;
    }
    const bool checked = item->checkState(0) == Qt::Checked;
    if (item->data(0, kLastCheckRole).toBool() == checked) {
        return;
    }
    // Storing the new state raises itemChanged again; the flag stops that nested call at once.
    m_bSetting = true;
    item->setData(0, kLastCheckRole, checked);
    m_bSetting = false;
    // Lives on this stack frame, so the receiver may use the pointer only during the message and
    // must copy what it wants to keep.
    CheckTreeNotify notify;
    notify.hdr.hwndFrom = this;
    notify.hdr.idFrom = static_cast<std::uintptr_t>(ui::ControlId(this));
    notify.hdr.code = ui::NM_CLICK;
    notify.item = item;
    notify.checked = checked;
    ui::SendMessage(parentWidget(), ui::WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<ui::LPARAM>(&notify));
}
