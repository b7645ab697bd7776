/*
 * Moves a unit or person among its siblings and stores the new order at once. A click or a search
 * hit sets m_hCurrent through MakeCurrent; a button calls Move, which shifts the item in the tree
 * and lets SaveOrder write the numbers, then shifts it back if that fails. The order numbers in
 * the nodes are updated after a successful save, because the next save compares against them to
 * find the rows to write. Places are counted from 1 here, while Qt's child indexes start at 0.
 */
#include "app/org/CDlgSortOrder.h"

#include "app/dialogs/FailureTeller.h"
#include "app/controls/TreeHelpers.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "org/persons/NodeStatements.h"
#include "org/persons/SortPlacement.h"
#include "org/search/PickerLists.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/Messages.h"

#include <QMouseEvent>
#include <QTreeWidget>

namespace {

constexpr int kSearch = 1071;
constexpr int kUpBitmap = 242;
constexpr int kDownBitmap = 241;
// Runs parallel to kPlaceButtons: place 1 has bitmap 231, place 2 has 240, and from there the ids
// fall to 232 for place 10.
constexpr int kPlaceBitmaps[] = {231, 240, 239, 238, 237, 236, 235, 234, 233, 232};

int SortImage(const OrgNode& node, bool topLevel) {
    if (topLevel) {
        return node.IsPerson() ? 7 : 0;
    }
    return node.IsPerson() ? 6 : 2;
}

} // namespace

CDlgSortOrder::CDlgSortOrder(QWidget* parent, CVELMApp& app) : CSkinDialog(IDD_DLG_SORT, parent), m_app(app) {
    RegisterPersonTemplates();
    m_strCaption = "单位/人员排序";
}

CDlgSortOrder::~CDlgSortOrder() = default;

bool CDlgSortOrder::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(kSearch, &m_search);
    m_search.LoadItems(search::kUnitsAndPersons.statement, search::kUnitsAndPersons.columns, 1, 0);
    m_search.SetDropSize(200, 220);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    m_icons = orgwidgets::TreeIcons();
    m_tree = orgwidgets::CreateTree(this, GetDlgItem(IDC_TREE_PLACE), IDC_DYNAMIC_TREE);
    if (m_app.m_fontDialog) {
        m_tree->setFont(m_app.m_fontDialog->QtFont());
    }
    m_tree->viewport()->installEventFilter(this);
    SubclassDlgItem(IDC_PATH_LABEL, &m_label);
    m_label.SetFontBold(true);
    m_label.SetTextColor(0xFF0000);

    // Up and down take slots 0 and 1 and place k + 1 takes slot k + 2, so button 1112 for place 1
    // sits in slot 2. The tips and m_moveButtons follow the same order, and UpdateButtons relies
    // on it.
    const std::array<std::pair<int, int>, 12> buttons = [] {
        std::array<std::pair<int, int>, 12> b{};
        b[0] = {kUp, kUpBitmap};
        b[1] = {kDown, kDownBitmap};
        for (std::size_t k = 0; k < kPlaceButtons.size(); ++k) {
            b[k + 2] = {kPlaceButtons[k], kPlaceBitmaps[k]};
        }
        return b;
    }();
    const char* tips[] = {"向上移",  "向下移",  "排第1位", "排第2位", "排第3位", "排第4位",
                          "排第5位", "排第6位", "排第7位", "排第8位", "排第9位", "排第10位"};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        CSkinButton& button = m_moveButtons[i];
        SubclassDlgItem(buttons[i].first, &button);
        button.SetBitmaps(buttons[i].second, gdi::kMagenta);
        button.SetColor(CSkinButton::BTNST_COLOR_BK_OUT, gdi::RGB(255, 255, 255));
        button.SetColor(CSkinButton::BTNST_COLOR_BK_FOCUS, gdi::RGB(255, 255, 255));
        button.SetTooltipText(tips[i]);
        button.setEnabled(false);
    }
    OnCommandId(kUp, [this] { Move(persons::kMoveUp); });
    OnCommandId(kDown, [this] { Move(persons::kMoveDown); });
    for (std::size_t k = 0; k < kPlaceButtons.size(); ++k) {
        // k is captured by value, since the loop is long over when the command runs; k = 0 asks
        // for place 1.
        OnCommandId(kPlaceButtons[k], [this, k] { Move(static_cast<int>(k) + 1); });
    }
    ui::OnMessage(this, CEditSearch::kChoiceMessage, [this](ui::WPARAM id, ui::LPARAM text) {
        if (static_cast<int>(id) == kSearch && text != 0) {
            // The message carries the chosen text as a pointer in its LPARAM; it is copied into a
            // string before use and taken as a node id.
            const std::string picked(reinterpret_cast<const char*>(text));
            if (!picked.empty()) {
                SelectById(picked);
            }
        }
        return 0;
    });
    LoadAndBuild();
    SetTimer(kTimerButtons, 200);
    return true;
}

void CDlgSortOrder::LoadAndBuild() {
    // The stored order numbers come along: a move writes only the siblings whose number it changes.
    m_records = orgwidgets::ReadRecords(m_app.m_pDataAccess, &OrgNodeLoader::LoadNumberedOutline);
    orgwidgets::FillTree(m_tree, m_records, m_app.m_bReportClient == 1, m_app.m_strReportUnitId, m_icons, SortImage);
}

void CDlgSortOrder::OnDestroy() {
    KillTimer(kTimerButtons);
    CSkinDialog::OnDestroy();
    m_records.clear();
}

bool CDlgSortOrder::eventFilter(QObject* watched, QEvent* event) {
    if (m_tree != nullptr && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Only a click makes an item current; the keyboard moves the selection alone.
        MakeCurrent(m_tree->itemAt(p));
        return m_hCurrent == nullptr;
    }
    return CSkinDialog::eventFilter(watched, event);
}

// The buttons act on m_hCurrent and not on the tree's own selection, so changes of the current
// item go through here to keep label, selection and buttons in step. Null clears all three.
void CDlgSortOrder::MakeCurrent(QTreeWidgetItem* item) {
    m_hCurrent = item;
    if (item != nullptr) {
        m_tree->setCurrentItem(item);
        item->setSelected(true);
        ui::SetWindowText(&m_label, item->text(0).toStdString());
    } else {
        m_tree->clearSelection();
        ui::SetWindowText(&m_label, "");
    }
    UpdateButtons();
}

void CDlgSortOrder::SelectById(const std::string& id) {
    for (const auto& record : m_records) {
        // Records that got no tree item are passed over. If no record fits, the current item stays
        // as it was.
        if (record->ID != id || record->item == nullptr) {
            continue;
        }
        for (QTreeWidgetItem* p = record->item->parent(); p != nullptr; p = p->parent()) {
            p->setExpanded(true);
        }
        MakeCurrent(record->item);
        m_tree->scrollToItem(record->item);
        return;
    }
}

void CDlgSortOrder::Move(int button) {
    if (m_hCurrent == nullptr) {
        return;
    }
    // Null for a top-level item, whose siblings hang on the tree widget itself; hence the two
    // branches below.
    QTreeWidgetItem* parent = m_hCurrent->parent();
    const int p = GetTreeSiblingIndex(m_tree, m_hCurrent);
    const int n = CountTreeChildren(m_tree, parent);
    // No target place means that there is nothing to do, and the database is not touched.
    const std::optional<int> target = persons::SortTargetPlace(button, p, n);
    if (!target) {
        return;
    }
    // The item leaves with its subtree and comes back at its new place, collapsed.
    QTreeWidgetItem* item = m_hCurrent;
    // The item is taken out before it is put back, so the target counts among the remaining
    // siblings and is right in both directions. From place 2 to 5 it leaves index 1 and enters at
    // index 4; from 5 to 2 it leaves index 4 and enters at index 1.
    if (parent != nullptr) {
        parent->takeChild(p - 1);
        parent->insertChild(*target - 1, item);
    } else {
        m_tree->takeTopLevelItem(p - 1);
        m_tree->insertTopLevelItem(*target - 1, item);
    }
    item->setExpanded(false);
    // SaveOrder reads the order from the tree, so the item has to be in its new place before this
    // call. The way back swaps the two indexes.
    if (!SaveOrder(parent)) {
        // Nothing was stored: the item goes back, so the tree shows the order the database holds.
        if (parent != nullptr) {
            parent->takeChild(*target - 1);
            parent->insertChild(p - 1, item);
        } else {
            m_tree->takeTopLevelItem(*target - 1);
            m_tree->insertTopLevelItem(p - 1, item);
        }
    }
    // Taking an item out of the tree loses its selection, so it is selected again, whether the
    // save went well or not.
    MakeCurrent(item);
    if (button != persons::kMoveDown) {
        m_tree->scrollToItem(item);
    }
}

bool CDlgSortOrder::SaveOrder(QTreeWidgetItem* parent) {
    // The siblings are numbered 1 .. n in tree order; only those whose stored number differs are written, so a
    // move costs the rows it moved, not every sibling of a unit of thousands.
    std::vector<OrgNode*> siblings;
    std::vector<std::string> ids;
    std::vector<int> stored;
    const int n = CountTreeChildren(m_tree, parent);
    for (int i = 1; i <= n; ++i) {
        // An item without a node is left out of all three vectors, which keeps them parallel; the
        // numbers then run without a gap over the nodes that remain.
        if (OrgNode* node = orgwidgets::NodeOf(GetTreeChildAt(m_tree, parent, i))) {
            siblings.push_back(node);
            ids.push_back(node->ID);
            stored.push_back(node->XH);
        }
    }
    // The work gets plain copies of the ids and numbers and uses the connection lent to it; it
    // touches neither tree items nor nodes.
    const auto store = [&](ui::WorkMonitor& monitor, CDataAccess& lent) {
        return persons::StoreSortOrder(lent, ids, stored, monitor);
    };
    // A missing data access counts as a failed save and is told with an empty error text.
    const bool saved =
        m_app.m_pDataAccess != nullptr && RunBehindWindow(*m_app.m_pDataAccess, kSaving, store, kSavingWindowDelay);
    if (!saved) {
        // The statements run as one unit: the stored numbers are still those the siblings carry.
        TellFailure({kSaveFailed, m_app.m_pDataAccess != nullptr ? m_app.m_pDataAccess->m_strError : std::string()});
        return false;
    }
    // The nodes take their new numbers after the save has succeeded. With A, B, C stored as 1, 2,
    // 3, moving C to place 2 gives A, C, B with the stored numbers 1, 3, 2, so two rows differ;
    // afterwards the nodes carry 1, 2, 3 in the new order.
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        siblings[i]->XH = static_cast<int>(i) + 1;
    }
    // Stays set when a later move fails, since the earlier one is stored.
    m_bChanged = 1;
    return true;
}

void CDlgSortOrder::UpdateButtons() {
    const bool current = m_hCurrent != nullptr;
    // The number of place buttons to enable, counted from the first: 3 enables places 1 to 3.
    // Without a current item it is 0 and all twelve buttons are disabled.
    const int places = current ? persons::EnabledPlaceButtons(CountTreeChildren(m_tree, m_hCurrent->parent())) : 0;
    m_moveButtons[0].setEnabled(current);
    m_moveButtons[1].setEnabled(current);
    for (std::size_t k = 0; k < kPlaceButtons.size(); ++k) {
        m_moveButtons[k + 2].setEnabled(static_cast<int>(k) < places);
    }
}

void CDlgSortOrder::OnTimer(int id) {
    if (id == kTimerButtons) {
        UpdateButtons();
    }
}
