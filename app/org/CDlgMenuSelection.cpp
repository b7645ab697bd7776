// The tree panel towards the user: selection, clicks, the context menu, finding and collecting nodes,
// and moving a node below another unit.
#include "app/commands/CommandIds.h"
#include "app/controls/TreeHelpers.h"
#include "app/menu/MenuResources.h"
#include "app/office/MenuTrimming.h"
#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeItem.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "app/tasks/RedrawViewNow.h"
#include "org/persons/PersonStore.h"
#include "org/persons/TypedForms.h"
#include "platform/sys/Clipboard.h"
#include "platform/ui/core/MessageBox.h"

#include <QTreeWidget>

#include <vector>

namespace {

// Children of an item, or the top-level items for none; the index counts from 0.
int ChildCount(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    return CountTreeChildren(tree, item);
}

QTreeWidgetItem* ChildAt(const QTreeWidget* tree, const QTreeWidgetItem* item, int index) {
    // The helper is given positions from 1, so index 0 asks it for child 1.
    return GetTreeChildAt(tree, item, index + 1);
}

// Climbs from the item through its parents, so the cost is the depth of the item and not the size
// of the subtree. An item counts as below itself, and a null item is below nothing.
bool IsSameOrBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* i = item; i != nullptr; i = i->parent()) {
        if (i == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

OrgNode* CDlgMenu::GetSelectedNode() const {
    return NodeOf(m_hSelectedItem);
}

std::string CDlgMenu::GetSelectedPath() const {
    return m_hSelectedItem != nullptr ? GetTreeItemPath(m_tree, m_hSelectedItem, "/") : "/";
}

// kNoSelection already ends in "/", so the path is appended straight to it and nothing is added
// without a selection; GetSelectedPath has to supply that "/" itself.
void CDlgMenu::WriteSelectionText() {
    m_host.SetStatusPaneText(0, std::string(kNoSelection) +
                                    (m_hSelectedItem != nullptr ? GetTreeItemPath(m_tree, m_hSelectedItem, "/") : ""));
}

// Changes the control only. Callers set m_hSelectedItem themselves, and unless they hold the
// handling off, a changed selection runs OnSelChanged from inside this call.
void CDlgMenu::SelectInControl(Item item) {
    if (m_tree == nullptr) {
        return;
    }
    if (item == nullptr) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
        return;
    }
    // Making the item current opens its collapsed parents; they are not selected for being opened.
    ++m_nProgrammaticExpand;
    m_tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    --m_nProgrammaticExpand;
}

// Parents are kept as ids and looked up now, so one whose record has left the tree meanwhile is
// simply passed over. Clearing the list keeps a later selection from opening them again.
void CDlgMenu::OpenBatchParents() {
    ++m_nProgrammaticExpand;
    for (const std::string& id : m_arrBatchParents) {
        if (QTreeWidgetItem* item = FindItemById(id)) {
            item->setExpanded(true);
        }
    }
    --m_nProgrammaticExpand;
    m_arrBatchParents.clear();
}

// Opens the parents from the nearest up to the top, but not the item itself. The counter is raised
// so that OnItemExpanding does not select each parent in turn; being a counter, it allows nested
// use.
void CDlgMenu::ExpandAncestors(Item item) {
    ++m_nProgrammaticExpand;
    for (QTreeWidgetItem* p = item != nullptr ? item->parent() : nullptr; p != nullptr; p = p->parent()) {
        p->setExpanded(true);
    }
    --m_nProgrammaticExpand;
}

// Works from m_hSelectedItem and not from the control, so it has to be set before the call. A
// person loads the archive panel; a unit or no selection closes it.
void CDlgMenu::ShowSelectedNode() {
    const OrgNode* node = GetSelectedNode();
    if (node != nullptr && node->IsPerson()) {
        if (m_host.IsArchivePanelShown()) {
            m_host.ReloadArchivePanel();
        } else {
            m_host.ShowArchivePanel();
        }
        return;
    }
    if (m_host.IsArchivePanelShown()) {
        m_host.CloseArchivePanel();
    }
    RedrawTaskLinks();
}

void CDlgMenu::OnSelChanged() {
    // Code that changes the selection with the handling off must update m_hSelectedItem, the panel
    // and the status text itself.
    if (m_bHandleSelChange == 0 || m_tree == nullptr) {
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.front();
    if (item != nullptr) {
        // Set before the archive panel is shown or reloaded, since GetSelectedNode answers from
        // this field.
        m_hSelectedItem = item;
        RedrawTaskLinks();
        const OrgNode* node = NodeOf(item);
        if (node != nullptr && node->IsPerson()) {
            if (m_host.IsArchivePanelShown()) {
                m_host.ReloadArchivePanel();
            } else {
                m_host.ShowArchivePanel();
            }
        } else if (m_host.IsArchivePanelShown()) {
            m_host.CloseArchivePanel();
        }
    } else {
        if (m_host.IsArchivePanelShown()) {
            m_host.CloseArchivePanel();
        }
        m_hSelectedItem = nullptr;
        RedrawTaskLinks();
    }
    WriteSelectionText();
}

void CDlgMenu::OnItemClicked(QTreeWidgetItem* item) {
    // A click on the item that was already selected shows it again; a click that selected it has shown it.
    if (item != nullptr && item == m_hSelectedItem && item == m_pSelectedAtPress && m_bHandleSelChange != 0) {
        ShowSelectedNode();
    }
}

void CDlgMenu::OnPressBeside() {
    m_hSelectedItem = nullptr;
    SelectInControl(nullptr);
    // The handler run by the line above may have closed the panel already, but it does not run
    // when the control had nothing selected or the handling is off. These two calls bring panel
    // and status text in line in those cases too.
    ShowSelectedNode();
    WriteSelectionText();
}

void CDlgMenu::OnItemExpanding(QTreeWidgetItem* item) {
    // Only the user's own opening and closing selects an item; code that expands items raises the
    // counter around it.
    if (m_nProgrammaticExpand != 0 || m_tree == nullptr) {
        return;
    }
    // Selecting the item leads to OnSelChanged, which updates m_hSelectedItem and the archive
    // panel.
    m_tree->setCurrentItem(item);
    item->setSelected(true);
    RedrawTaskLinks();
}

void CDlgMenu::OnRightClick(QPoint viewportPoint) {
    if (!m_app.HasRight(1) || m_tree == nullptr) {
        return;
    }
    QTreeWidgetItem* item = m_tree->itemAt(viewportPoint);
    // Compared before m_hSelectedItem is overwritten; afterwards the two would always be equal and
    // the panel would keep showing the earlier node.
    const bool moved = item != m_hSelectedItem;
    {
        // With the handler held off, the archive panel is loaded at most once, by ShowSelectedNode
        // below. On blank space the item is null, which clears the selection, and the menu still
        // opens.
        const SelectionHandlingOff off(*this);
        m_hSelectedItem = item;
        SelectInControl(item);
    }
    RedrawTaskLinks();
    WriteSelectionText();
    // The menu acts on the item under the cursor: the archive panel shows the same node first.
    if (moved) {
        ShowSelectedNode();
    }

    // Starts from the full menu and lists what does not fit the node: without a node, the commands
    // that need one; for a person, those that add or move something below a unit; for a unit, only
    // the new archive.
    std::vector<int> leaveOut;
    const OrgNode* node = NodeOf(item);
    if (node == nullptr) {
        leaveOut = {cmd::kAddSubUnit, cmd::kModify, cmd::kAddPerson, cmd::kDelete, cmd::kNewArchive, cmd::kTransferOut};
    } else if (node->IsPerson()) {
        leaveOut = {cmd::kAddUnit, cmd::kAddSubUnit, cmd::kAddPerson, cmd::kBatchAddPersons, cmd::kTransferIn};
    } else {
        leaveOut = {cmd::kNewArchive};
    }
    if (m_app.HasRight(2)) {
        leaveOut.push_back(cmd::kAddUnit);
    }
    // What cannot run now ("调入" with nothing cut) stays in the menu grayed, as the main menu shows it.
    LoadTrimmedMenu(IDR_TREE_MENU, m_tree->viewport()->mapToGlobal(viewportPoint), this, leaveOut,
                    [this](int id) { return m_host.IsCommandEnabled(id); });
}

// The base class gets the command first. Whatever it does not take goes to the host and counts as
// handled, whatever the host does with it.
bool CDlgMenu::OnCommand(int id) {
    if (ui::Dialog::OnCommand(id)) {
        return true;
    }
    // The context menu's commands belong to the main window's dispatch.
    m_host.OnCommand(id);
    return true;
}

void CDlgMenu::SelectNodeById(const std::string& id) {
    // Comes before the lookup, so the parents of a finished batch open even when the id is not
    // found.
    OpenBatchParents();
    QTreeWidgetItem* item = FindItemById(id);
    if (item == nullptr) {
        return;
    }
    {
        const SelectionHandlingOff off(*this);
        m_hSelectedItem = item;
        ExpandAncestors(item);
        // The archive list is loaded once, below, not also by the selection handler.
        SelectInControl(item);
    }
    RedrawTaskLinks();
    m_tree->scrollToItem(item);
    const OrgNode* node = NodeOf(item);
    if (node != nullptr && node->IsPerson()) {
        if (m_host.IsArchivePanelShown()) {
            m_host.ReloadArchivePanel();
        } else {
            m_host.ShowArchivePanel();
        }
    } else {
        // The selection handler did not run: the last person's list must not stay beside a unit.
        if (m_host.IsArchivePanelShown()) {
            m_host.CloseArchivePanel();
        }
        const SelectionHandlingOff off(*this);
        ++m_nProgrammaticExpand;
        // The counter keeps OnItemExpanding from selecting the unit again, which is already
        // selected.
        item->setExpanded(true);
        --m_nProgrammaticExpand;
    }
    WriteSelectionText();
}

// Does all the follow-up work itself because the handler is held off, so the result is the same
// even when a caller already holds it.
void CDlgMenu::ClearSelection() {
    m_hSelectedItem = nullptr;
    {
        const SelectionHandlingOff off(*this);
        SelectInControl(nullptr);
    }
    RedrawTaskLinks();
    m_host.SetStatusPaneText(0, kNoSelection);
    if (m_host.IsArchivePanelShown()) {
        m_host.CloseArchivePanel();
    }
}

int CDlgMenu::SelectNextPerson() {
    if (m_hSelectedItem == nullptr || m_tree == nullptr) {
        return 0;
    }
    QTreeWidgetItem* parent = m_hSelectedItem->parent();
    // A top-level item has no parent to ask, so its position comes from the tree.
    const int index =
        parent != nullptr ? parent->indexOfChild(m_hSelectedItem) : m_tree->indexOfTopLevelItem(m_hSelectedItem);
    // With four siblings, index 2 gives 3 < 4 and takes the last one; index 3 gives 4 < 4, which
    // fails, and next stays null.
    QTreeWidgetItem* next = index + 1 < ChildCount(m_tree, parent) ? ChildAt(m_tree, parent, index + 1) : nullptr;
    const OrgNode* node = NodeOf(next);
    // A unit directly after the person ends the run; it is not skipped to reach a later person.
    if (node == nullptr || !node->IsPerson()) {
        return 0;
    }
    m_hSelectedItem = next;
    // The handling is left as the caller has it: when on, OnSelChanged loads the next person's
    // archive; when off, only the selection and the status text move.
    SelectInControl(next);
    m_tree->scrollToItem(next);
    WriteSelectionText();
    return 1;
}

std::string CDlgMenu::FindIdByIdCard(const std::string& idCard) const {
    // Compared in the one form numbers are kept in, so that one typed in full-width digits, with spaces or a
    // lower-case x (or stored so before) is found.
    const std::string searched = persons::IdCardAsSearched(idCard);
    // Searches only the records in the tree, not those in m_arrLoaded, and returns the first match
    // in insertion order. An empty result means that none matched.
    for (const auto& node : m_arrNodes) {
        if (persons::IsSameIdCard(node->SFZ, searched)) {
            return node->ID;
        }
    }
    return {};
}

// Goes through the records and returns their item link instead of walking the tree. Code that
// replaces an item must therefore set node->item, or this returns a deleted one.
CDlgMenu::Item CDlgMenu::FindItemById(const std::string& id) const {
    for (const auto& node : m_arrNodes) {
        if (node->ID == id) {
            return node->item;
        }
    }
    return nullptr;
}

void CDlgMenu::ExpandAll(Item item, int expand) {
    if (m_tree == nullptr) {
        return;
    }
    ++m_nProgrammaticExpand;
    // In one pass over the units with the tree's updates held: a unit expanded on its own lays out the rows and
    // the scroll bars again, and a person has nothing to expand.
    const bool updates = m_tree->updatesEnabled();
    m_tree->setUpdatesEnabled(false);
    if (item == nullptr && expand == 0) {
        m_tree->collapseAll();
    } else {
        std::vector<QTreeWidgetItem*> units;
        // The invisible root stands for the whole tree. The given item only starts the walk and is
        // not expanded or collapsed itself.
        std::vector<QTreeWidgetItem*> below{item != nullptr ? item : m_tree->invisibleRootItem()};
        while (!below.empty()) {
            QTreeWidgetItem* unit = below.back();
            below.pop_back();
            for (int i = 0; i < unit->childCount(); ++i) {
                QTreeWidgetItem* child = unit->child(i);
                // Example: unit A holds unit B with one person, and unit C is empty. A and then B
                // are gathered, parents before their children, while C and the person are left
                // out.
                if (child->childCount() > 0) {
                    units.push_back(child);
                    below.push_back(child);
                }
            }
        }
        m_tree->SetExpandedInOnePass(units, expand != 0);
    }
    // Puts back the saved state instead of true, so a caller that had already stopped updates
    // keeps them stopped.
    m_tree->setUpdatesEnabled(updates);
    --m_nProgrammaticExpand;
}

void CDlgMenu::CollectCheckedIds(Item item, std::vector<std::string>& ids) const {
    CollectChecked(item, ids, false);
}

void CDlgMenu::CollectCheckedSubtrees(Item item, std::vector<std::string>& ids) const {
    CollectChecked(item, ids, true);
}

// A null item means the whole tree. Example: A is ticked, and below it B is ticked and C is not.
// Without withWhatIsBelow the result is A, B; with it, A, B, C.
void CDlgMenu::CollectChecked(Item item, std::vector<std::string>& ids, bool withWhatIsBelow) const {
    if (m_tree == nullptr) {
        return;
    }
    const int count = ChildCount(m_tree, item);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = ChildAt(m_tree, item, i);
        const OrgNode* node = NodeOf(child);
        const bool ticked = node != nullptr && child->checkState(0) == Qt::Checked;
        if (ticked) {
            ids.push_back(node->ID);
        }
        if (ticked && withWhatIsBelow) {
            // Everything below is taken here, ticked or not, and not walked again, so a ticked
            // item under a ticked one appears once.
            CollectItemIds(child, ids);
        } else {
            // An item without a tick is still searched, because ticked ones can lie below it.
            CollectChecked(child, ids, withWhatIsBelow);
        }
    }
}

// Appends without clearing, so m_arrSubtreeIds must be emptied before a new collection starts. A
// null item collects nothing here, while CollectChecked and CollectPersons take null for the whole
// tree.
void CDlgMenu::CollectSubtreeIds(Item item) {
    if (item == nullptr) {
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (const OrgNode* node = NodeOf(child)) {
            m_arrSubtreeIds.push_back(node->ID);
        }
        CollectSubtreeIds(child);
    }
}

// The two lists grow together, so entry i of both is the same person. The pointers refer to
// records owned by the panel and become invalid when those are freed.
void CDlgMenu::CollectPersons(Item item, std::vector<std::string>& ids, std::vector<OrgNode*>& nodes) const {
    if (m_tree == nullptr) {
        return;
    }
    const int count = ChildCount(m_tree, item);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = ChildAt(m_tree, item, i);
        OrgNode* node = NodeOf(child);
        if (node != nullptr && node->IsPerson()) {
            ids.push_back(node->ID);
            nodes.push_back(node);
        }
        CollectPersons(child, ids, nodes);
    }
}

// An unknown id leaves the list as it was. Otherwise the id itself comes first, then everything
// below it in pre-order.
void CDlgMenu::CollectIdsUnder(const std::string& id, std::vector<std::string>& ids) const {
    for (const auto& node : m_arrNodes) {
        if (node->ID == id) {
            ids.push_back(node->ID);
            CollectItemIds(node->item, ids);
            return;
        }
    }
}

void CDlgMenu::CollectItemIds(Item item, std::vector<std::string>& ids) const {
    if (item == nullptr) {
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (const OrgNode* node = NodeOf(child)) {
            ids.push_back(node->ID);
        }
        CollectItemIds(child, ids);
    }
}

// Copies the items below oldItem and leaves the old ones in place; the caller deletes them
// afterwards. Which items were open is not copied.
void CDlgMenu::InsertSubtree(Item oldItem, Item newItem) {
    if (oldItem == nullptr || newItem == nullptr) {
        return;
    }
    for (int i = 0; i < oldItem->childCount(); ++i) {
        QTreeWidgetItem* child = oldItem->child(i);
        auto* copy = new OrgTreeItem(NodeOf(child));
        copy->setText(0, child->text(0));
        copy->setIcon(0, child->icon(0));
        copy->setFlags(child->flags());
        // Setting a state would give the copy a check box, so it is set only where the old item
        // has one.
        if (child->data(0, Qt::CheckStateRole).isValid()) {
            copy->setCheckState(0, child->checkState(0));
        }
        newItem->addChild(copy);
        if (OrgNode* node = NodeOf(child)) {
            // The record is linked to its copy before the old item is deleted; otherwise it would
            // point to freed memory.
            node->item = copy;
        }
        InsertSubtree(child, copy);
    }
}

std::string CDlgMenu::TransferIn(const std::string& id) {
    QTreeWidgetItem* oldItem = FindItemById(id);
    OrgNode* node = NodeOf(oldItem);
    if (node == nullptr || m_tree == nullptr) {
        return kTransferMissing;
    }
    QTreeWidgetItem* target = m_hSelectedItem;
    // A unit cannot become its own ancestor: that would cut it off from the top of the tree.
    if (target != nullptr && IsSameOrBelow(target, oldItem)) {
        return kTransferIntoItself;
    }
    const int answer = ui::MessageBox("确认要调入“" + node->MC + "”的廉政档案吗？", "请确认",
                                      ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
    if (answer != ui::IDYES) {
        return {};
    }
    const OrgNode* targetNode = NodeOf(target);
    const std::string targetId = targetNode != nullptr ? targetNode->ID : std::string();
    // Counted before the new item is added: a target with three children gives 4, the last place.
    // If the node is already one of those three, it is still counted and still ends up last.
    const int order = ChildCount(m_tree, target) + 1;

    auto* moved = new OrgTreeItem(node);
    {
        // Adding and deleting items must not reach OnSelChanged while record and items are only
        // half moved.
        const SelectionHandlingOff off(*this);
        moved->setText(0, oldItem->text(0));
        moved->setIcon(0, oldItem->icon(0));
        moved->setFlags(oldItem->flags());
        if (oldItem->data(0, Qt::CheckStateRole).isValid()) {
            moved->setCheckState(0, oldItem->checkState(0));
        }
        if (target != nullptr) {
            target->addChild(moved);
        } else {
            m_tree->addTopLevelItem(moved);
        }
        node->item = moved;
        InsertSubtree(oldItem, moved);
        // Deletes the old item with everything below it. By now every record in the subtree points
        // to its new item.
        delete oldItem;
        node->PID = targetId;
        node->XH = order;

        m_hSelectedItem = moved;
        WriteSelectionText();
        ExpandAncestors(moved);
        // A moved unit is opened to show what came with it.
        if (!node->IsPerson()) {
            ++m_nProgrammaticExpand;
            moved->setExpanded(true);
            --m_nProgrammaticExpand;
        }
    }
    // Outside the hold on purpose: the selection change now runs OnSelChanged, so the archive
    // panel follows the moved node.
    SelectInControl(moved);
    RedrawTaskLinks();
    m_tree->scrollToItem(moved);

    std::string error = "错误原因:没有打开数据库";
    // Without a database MoveNode is not called and the text set above is what the caller gets.
    // The records were changed before this point, so a failure has to undo them by reading the
    // tree again.
    if (m_app.m_pDataAccess == nullptr || !persons::MoveNode(*m_app.m_pDataAccess, id, targetId, order, error)) {
        // The database keeps the old place: the tree shows what is stored again.
        ReloadTree();
        return error;
    }
    // The move is stored; emptying the clipboard only keeps the cut node from being pasted twice, and a second
    // paste finds it already in its place.
    (void)sys::SetClipboardText("");
    return {};
}
