// The records of the tree panel: loading, building, garbage rows, single nodes and the warnings.
#include "app/org/CDlgMenu.h"
#include "app/dialogs/FailureTeller.h"
#include "app/org/OrgTreeItem.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "app/tasks/RedrawViewNow.h"
#include "app/work/LongWork.h"
#include "org/tree/GarbageRows.h"
#include "org/tree/OrgNodeLoader.h"
#include "org/tree/OrgTreeArranger.h"
#include "org/warnings/WarningEvaluator.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QTreeWidget>

#include <ctime>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

constexpr const char* kDeletingGarbage = "正在删除，请稍候...";

} // namespace

void CDlgMenu::LoadNodes() {
    FreeNodes(TakeAllItems());
    m_hSelectedItem = nullptr;
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    // Every row of AD01 is read on a worker, with the stored warnings the tree will show: an organisation of tens
    // of thousands of persons takes a moment.
    const int year = OrgNodeLoader::CurrentYear();
    std::string treeError;
    std::string warningsError;
    {
        LongWork work(kLoading);
        work.ShowAfter(kLoadingWindowDelay);
        work.OnDatabase(*m_app.m_pDataAccess, [&](ui::WorkMonitor&, CDataAccess& db) {
            if (auto nodes = OrgNodeLoader::Load(db, year)) {
                m_arrLoaded = std::move(*nodes);
            } else {
                treeError = db.m_strError;
            }
            if (auto entries = WarningEvaluator::ReadEntries(db)) {
                m_arrWarnings = std::move(*entries);
            } else {
                warningsError = db.m_strError;
            }
        });
    }
    // A tree that could not be read is told, not shown as an organisation without units; without its stored
    // warnings no person is shown as without warnings.
    m_bWarningsRead = true;
    m_bWarningsUnread = !warningsError.empty();
    if (!treeError.empty()) {
        TellFailure({kTreeUnread, treeError});
    } else if (m_bWarningsUnread) {
        TellFailure({kWarningsUnread, warningsError});
    }
}

void CDlgMenu::FreeNodes(std::vector<QTreeWidgetItem*> items) {
    std::vector<std::unique_ptr<OrgNode>> nodes = std::move(m_arrNodes);
    m_arrNodes.clear();
    std::move(m_arrLoaded.begin(), m_arrLoaded.end(), std::back_inserter(nodes));
    m_arrLoaded.clear();
    m_freeing.Free(std::move(nodes), std::move(items));
}

// An organisation's tree goes whole: a new control takes the old one's place, and the old one, its items still in
// it, is emptied and freed aside.
void CDlgMenu::FreeNodesWithControl() {
    std::vector<std::unique_ptr<OrgNode>> nodes = std::move(m_arrNodes);
    m_arrNodes.clear();
    std::move(m_arrLoaded.begin(), m_arrLoaded.end(), std::back_inserter(nodes));
    m_arrLoaded.clear();
    std::unique_ptr<QTreeWidget> old(m_tree);
    if (old != nullptr) {
        const bool focused = old->hasFocus();
        disconnect(old.get(), nullptr, this, nullptr);
        old->viewport()->removeEventFilter(this);
        CreateTree();
        m_tree->setGeometry(old->geometry());
        if (focused) {
            m_tree->setFocus();
        }
    }
    m_freeing.FreeWithControl(std::move(nodes), std::move(old));
}

// Emptying the control deletes every item on the window thread: an organisation's tens of thousands of them took it
// a good part of a second (after a restore). Taken out, they cost the control no work for the rows below them.
std::vector<QTreeWidgetItem*> CDlgMenu::TakeAllItems() {
    if (m_tree == nullptr) {
        return {};
    }
    const QList<QTreeWidgetItem*> tops = m_tree->invisibleRootItem()->takeChildren();
    return {tops.begin(), tops.end()};
}

CDlgMenu::TakeOut CDlgMenu::FindTakeOut(const std::vector<std::string>& ids) const {
    const std::unordered_set<std::string_view> gone(ids.begin(), ids.end());
    TakeOut out;
    out.gone.reserve(m_arrNodes.size());
    // A record goes with its whole subtree: an item is one of the highest taken out when its parent stays.
    for (const std::unique_ptr<OrgNode>& node : m_arrNodes) {
        const bool goes = gone.contains(node->ID);
        out.gone.push_back(goes);
        if (goes && node->item != nullptr) {
            const OrgNode* parent = NodeOf(node->item->parent());
            if (parent == nullptr || !gone.contains(parent->ID)) {
                out.tops.push_back(node->item);
            }
        }
    }
    return out;
}

void CDlgMenu::TakeOutRecords(TakeOut out) {
    const SelectionHandlingOff off(*this);
    std::vector<std::unique_ptr<OrgNode>> kept;
    std::vector<std::unique_ptr<OrgNode>> removed;
    kept.reserve(m_arrNodes.size());
    for (std::size_t i = 0; i < m_arrNodes.size(); ++i) {
        (i < out.gone.size() && out.gone[i] ? removed : kept).push_back(std::move(m_arrNodes[i]));
    }
    m_arrNodes = std::move(kept);
    // Each highest item leaves the control in one step, with all below it and no work for the rows in it.
    for (QTreeWidgetItem* item : out.tops) {
        if (QTreeWidgetItem* parent = item->parent()) {
            parent->removeChild(item);
        } else if (m_tree != nullptr) {
            m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(item));
        }
    }
    m_freeing.Free(std::move(removed), std::move(out.tops));
}

void CDlgMenu::ClearTree() {
    const SelectionHandlingOff off(*this);
    if (m_arrNodes.size() + m_arrLoaded.size() >= TreeFreeing::kFreedAside) {
        FreeNodesWithControl();
    } else {
        FreeNodes(TakeAllItems());
        if (m_tree != nullptr) {
            m_tree->ForgetRowWidths();
        }
    }
    m_hSelectedItem = nullptr;
    m_pSelectedAtPress = nullptr;
    m_host.SetStatusPaneText(0, kNoSelection);
    if (m_host.IsArchivePanelShown()) {
        m_host.CloseArchivePanel();
    }
}

// Touches no pixmap and nothing of the tree control: the items of a whole tree are made on a worker.
QTreeWidgetItem* CDlgMenu::MakeItem(OrgNode* node, bool topLevel) const {
    auto* item = new OrgTreeItem(node);
    item->setText(0, QString::fromStdString(node->MC));
    const int image = OrgTreeArranger::ImageOf(*node, topLevel);
    const int selected = OrgTreeArranger::SelectedImageOf(*node, topLevel);
    if (image >= 0 && image < static_cast<int>(m_icons.size())) {
        const bool pair = selected == image + 1 && image < static_cast<int>(m_selectableIcons.size());
        item->setIcon(0, pair ? m_selectableIcons[static_cast<std::size_t>(image)]
                              : m_icons[static_cast<std::size_t>(image)]);
    }
    ApplyCheckBox(item);
    node->item = item;
    return item;
}

void CDlgMenu::SetItemImages(QTreeWidgetItem* item, const OrgNode& node) const {
    const int image = OrgTreeArranger::ImageOf(node, item->parent() == nullptr);
    if (image >= 0 && image < static_cast<int>(m_icons.size())) {
        item->setIcon(0, m_icons[static_cast<std::size_t>(image)]);
    }
}

void CDlgMenu::ApplyCheckBox(QTreeWidgetItem* item) const {
    const OrgNode* node = NodeOf(item);
    if (m_bCheckBoxes) {
        // Every item shows its box; only a person's can be ticked.
        Qt::ItemFlags flags = item->flags();
        flags.setFlag(Qt::ItemIsUserCheckable, node != nullptr && node->IsPerson());
        item->setFlags(flags);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        // A new item has no box to take away: a role set even to nothing is one more entry in its list.
        if (item->data(0, Qt::CheckStateRole).isValid()) {
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
}

void CDlgMenu::SetCheckBoxes(bool on) {
    m_bCheckBoxes = on;
    if (m_tree == nullptr) {
        return;
    }
    for (const auto& node : m_arrNodes) {
        if (node->item != nullptr) {
            ApplyCheckBox(node->item);
        }
    }
}

void CDlgMenu::BuildTree() {
    std::optional<WarningOutcome> warnings;
    {
        const SelectionHandlingOff off(*this);
        m_arrBatchParents.clear();
        const OrgTreeRoots roots{m_app.m_bReportClient == 1, m_app.m_strReportUnitId};
        const bool makeItems = m_tree != nullptr;
        // Without a database there are no stored warnings to read: the dates alone are judged, on the worker too.
        const bool warned = m_bWarningsRead || m_app.m_pDataAccess == nullptr;
        const WarningSettings settings = m_app.m_tagYJCS;
        // Placing the records, their warnings and making their items grow with the organisation: on a worker,
        // which touches nothing of the tree control. The items are joined while they stand outside the tree, then
        // handed to it at once.
        QList<QTreeWidgetItem*> tops;
        LongWork work(kLoading);
        work.ShowAfter(kLoadingWindowDelay);
        work.OnWorker([&](ui::WorkMonitor&) {
            // Made beside a free under way, in the same heap, the items fought it for the heap's locks.
            m_freeing.Wait();
            const std::vector<OrgTreePlacement> placements = OrgTreeArranger::Arrange(m_arrLoaded, m_arrNodes, roots);
            if (warned && !m_bWarningsUnread) {
                warnings = WarningEvaluator::Evaluate(NodePointers(), m_arrWarnings, settings, std::time(nullptr));
            }
            if (!makeItems) {
                return;
            }
            for (const OrgTreePlacement& p : placements) {
                QTreeWidgetItem* item = MakeItem(p.node, p.parent == nullptr);
                if (p.parent == nullptr) {
                    tops.append(item);
                } else {
                    p.parent->item->addChild(item);
                }
            }
        });
        m_arrWarnings.clear();
        m_bWarningsRead = false;
        if (makeItems) {
            m_tree->addTopLevelItems(tops);
        }

        if (m_app.m_bReportClient == 1) {
            m_arrLoaded.clear();
        } else if (!m_arrLoaded.empty()) {
            const GarbageRows garbage(m_arrLoaded);
            const int answer =
                ui::MessageBox(garbage.Question(), "提示", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
            if (answer == ui::IDYES && m_app.m_pDataAccess != nullptr) {
                // The stray rows take their archives and scanned pages with them: as long as deleting a unit.
                const auto remove = [&garbage](ui::WorkMonitor& monitor, CDataAccess& lent) {
                    return garbage.Delete(lent, monitor);
                };
                if (RunBehindWindow(*m_app.m_pDataAccess, kDeletingGarbage, remove)) {
                    m_arrLoaded.clear();
                } else {
                    ui::MessageBox(GarbageRows::FailureText(m_app.m_pDataAccess->m_strError), "提示",
                                   ui::MB_OK | ui::MB_ICONERROR);
                }
            }
        }
    }
    if (warnings) {
        // The items were made with their warnings: only the counters are left to show.
        warnings->changed.clear();
        ShowWarnings(*warnings);
    } else if (!m_bWarningsUnread) {
        EvaluateWarnings();
    } else {
        m_host.RefreshHomeCounters();
    }
}

void CDlgMenu::ReloadTree() {
    ClearTree();
    LoadNodes();
    BuildTree();
}

void CDlgMenu::InsertChildren(Item parent, const std::string& parentId) {
    if (parentId.empty()) {
        return;
    }
    for (std::size_t i = 0; i < m_arrLoaded.size();) {
        if (m_arrLoaded[i]->PID != parentId) {
            ++i;
            continue;
        }
        std::unique_ptr<OrgNode> node = std::move(m_arrLoaded[i]);
        m_arrLoaded.erase(m_arrLoaded.begin() + static_cast<std::ptrdiff_t>(i));
        QTreeWidgetItem* item = MakeItem(node.get(), parent == nullptr);
        if (parent != nullptr) {
            parent->addChild(item);
        } else if (m_tree != nullptr) {
            m_tree->addTopLevelItem(item);
        }
        OrgNode* raw = node.get();
        m_arrNodes.push_back(std::move(node));
        if (!raw->IsPerson()) {
            InsertChildren(item, raw->ID);
            // The list may have shrunk below this place; start over from the front.
            i = 0;
        }
    }
}

CDlgMenu::Item CDlgMenu::AddNode(Item parent, std::unique_ptr<OrgNode> node) {
    OrgNode* raw = node.get();
    const bool topLevel = raw->PID.empty() || parent == nullptr;
    m_arrNodes.push_back(std::move(node));
    QTreeWidgetItem* item = MakeItem(raw, raw->PID.empty());
    if (topLevel && m_tree != nullptr) {
        m_tree->addTopLevelItem(item);
    } else if (parent != nullptr) {
        parent->addChild(item);
    }
    if (m_bHandleSelChange != 0) {
        SelectInControl(item);
        RedrawTaskLinks();
        return item;
    }
    // With the selection handling off a batch adds its nodes and makes the last one current itself, once.
    // Each new node is selected, but not made current: that would scroll to it and lay the tree out again
    // for every row. Rows added below a closed item cost the tree no new layout either, so closed parents
    // stay closed until then and open together, as they would have had each new node been made current.
    if (m_tree != nullptr) {
        m_tree->selectionModel()->select(m_tree->indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    }
    for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) {
        const OrgNode* closed = p->isExpanded() ? nullptr : NodeOf(p);
        if (closed != nullptr &&
            std::find(m_arrBatchParents.begin(), m_arrBatchParents.end(), closed->ID) == m_arrBatchParents.end()) {
            m_arrBatchParents.push_back(closed->ID);
        }
    }
    return item;
}

void CDlgMenu::UpdateSelectedNode(std::unique_ptr<OrgNode> node) {
    OrgNode* target = NodeOf(m_hSelectedItem);
    if (target == nullptr || node == nullptr) {
        return;
    }
    target->MC = node->MC;
    target->BZ = node->BZ;
    target->DW = node->DW;
    target->ZW = node->ZW;
    target->ZWRQ = node->ZWRQ;
    target->JG = node->JG;
    target->ZZ = node->ZZ;
    target->DABH = node->DABH;
    target->XB = node->XB;
    target->ZT = node->ZT;
    target->XL = node->XL;
    target->ZZMM = node->ZZMM;
    target->MZ = node->MZ;
    target->ZJ = node->ZJ;
    target->CSRQ = node->CSRQ;
    target->CJGZSJ = node->CJGZSJ;
    target->SFZ = node->SFZ;
    target->LXDH = node->LXDH;
    target->SJ = node->SJ;
    target->YHM = node->YHM;
    target->YHMM = node->YHMM;
}

std::vector<OrgNode*> CDlgMenu::NodePointers() const {
    std::vector<OrgNode*> nodes;
    nodes.reserve(m_arrNodes.size());
    for (const auto& node : m_arrNodes) {
        nodes.push_back(node.get());
    }
    return nodes;
}

void CDlgMenu::EvaluateWarnings() {
    m_arrWarnings.clear();
    const std::vector<OrgNode*> nodes = NodePointers();
    const WarningSettings settings = m_app.m_tagYJCS;
    const std::time_t now = std::time(nullptr);
    if (m_app.m_pDataAccess == nullptr) {
        ShowWarnings(WarningEvaluator::Evaluate(nodes, {}, settings, now));
        return;
    }
    // The stored warnings of every archive, matched to every person: after a delete or an import in an
    // organisation of tens of thousands that takes a while, so it runs on a worker, and the window thread only
    // redraws the persons whose level changed.
    std::optional<WarningOutcome> outcome;
    std::string error;
    {
        LongWork work(kEvaluatingWarnings);
        work.ShowAfter(kLoadingWindowDelay);
        work.OnDatabase(*m_app.m_pDataAccess, [&](ui::WorkMonitor&, CDataAccess& db) {
            if (const auto entries = WarningEvaluator::ReadEntries(db)) {
                outcome = WarningEvaluator::Evaluate(nodes, *entries, settings, now);
            } else {
                error = db.m_strError;
            }
        });
    }
    m_bWarningsUnread = !outcome;
    if (!outcome) {
        // The levels the persons show stay as they were read last; the counts say nothing.
        m_host.RefreshHomeCounters();
        TellFailure({kWarningsUnread, error});
        return;
    }
    ShowWarnings(*outcome);
}

void CDlgMenu::ShowWarnings(const WarningOutcome& outcome) {
    for (OrgNode* node : outcome.changed) {
        if (node->item != nullptr) {
            SetItemImages(node->item, *node);
        }
    }
    m_nRedCount = outcome.counts.red;
    m_nOrangeCount = outcome.counts.orange;
    m_nYellowCount = outcome.counts.yellow;
    m_host.SetStatusPaneText(1, outcome.counts.StatusText());
    m_host.RefreshHomeCounters();
}
