#pragma once

#include "app/org/OrgTreeControl.h"
#include "app/org/TreeFreeing.h"
#include "common/widgets/CSkinButton.h"
#include "org/tree/OrgNode.h"
#include "org/warnings/WarningEntry.h"
#include "org/warnings/WarningEvaluator.h"
#include "platform/ui/Dialog.h"

#include <QIcon>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CDlgMenuView;
class CVELMApp;
class QTreeWidgetItem;
class TreePanelHost;

// The unit and person tree panel: the tree of AD01 with the warning images of the persons, the task links
// under it and the fold button at its right edge. One panel lives as long as the main window; the other
// subsystems reach it through the application object to ask for the selection, to select a person, to
// add or update nodes and to rebuild the tree after a change of data (ClearTree, LoadNodes, BuildTree).
class CDlgMenu : public ui::Dialog {
public:
    using Item = QTreeWidgetItem*;

    CDlgMenu(CVELMApp& app, TreePanelHost& host, QWidget* parent = nullptr);
    ~CDlgMenu() override;

    // --- the records and the tree ---
    // Replaces the loaded list with every row of AD01.
    void LoadNodes();
    // Frees all records, empties the tree and shows the home panel again.
    void ClearTree();
    // Frees the records of both lists, and the items given (out of the tree already); the tree's items stay.
    // Those of a large tree are freed away from the window thread: the next build waits for them.
    void FreeNodes(std::vector<QTreeWidgetItem*> items = {});
    // Returns once the records and items freed away from the window thread are gone.
    void WaitForFreeing() const { m_freeing.Wait(); }
    // The records of the ids, in the order of m_arrNodes, and the highest of their items; a record's subtree is
    // among the ids. It only reads the records and items: the delete's worker finds them while the window thread
    // waits, as a unit's ids are tens of thousands.
    struct TakeOut {
        std::vector<bool> gone;
        std::vector<QTreeWidgetItem*> tops;
    };
    TakeOut FindTakeOut(const std::vector<std::string>& ids) const;
    // Takes the records found, with their items, out of the tree, in one pass.
    void TakeOutRecords(TakeOut out);
    // Moves the loaded records into the tree, offers the garbage rows for deletion, evaluates warnings.
    void BuildTree();
    // The tree read again from AD01 after the data changed under it: the rows are read and the items made on a
    // worker, the window thread only hands them to the tree.
    void ReloadTree();
    // Inserts the loaded records whose parent is the id below the item, units with their own children.
    void InsertChildren(Item parent, const std::string& parentId);
    // Takes a new record, inserts it below the parent item (at the top for a top-level unit) and selects it;
    // with the selection handling off (a batch, which selects its last node by id when it ends) the parents it
    // lands in open at that selection instead.
    Item AddNode(Item parent, std::unique_ptr<OrgNode> node);
    // Copies the edited fields of the record into the selected record.
    void UpdateSelectedNode(std::unique_ptr<OrgNode> node);
    // Recomputes every person's warning level, the images, the counters and the head count.
    void EvaluateWarnings();

    // --- selection and navigation ---
    OrgNode* GetSelectedNode() const;
    // "单位/科室/张三" of the selected item, "/" when nothing is selected.
    std::string GetSelectedPath() const;
    void ShowSelectedNode();
    void SelectNodeById(const std::string& id);
    void ClearSelection();
    // Moves the selection to the next sibling when it is a person; 1 when it did.
    int SelectNextPerson();
    std::string FindIdByIdCard(const std::string& idCard) const;
    Item FindItemById(const std::string& id) const;
    // Expands (1) or collapses (0) every item below the item; the whole tree when none is given.
    void ExpandAll(Item item, int expand);
    void CollectCheckedIds(Item item, std::vector<std::string>& ids) const;
    // The ids of the ticked items below the item, each followed by everything below it, in one pre-order walk.
    // It only reads the items: the delete's worker gathers them while the window thread waits.
    void CollectCheckedSubtrees(Item item, std::vector<std::string>& ids) const;
    // Appends the ids below the item (not its own) to m_arrSubtreeIds. It only reads the items: the delete's
    // worker runs it while the window thread waits.
    void CollectSubtreeIds(Item item);
    void CollectPersons(Item item, std::vector<std::string>& ids, std::vector<OrgNode*>& nodes) const;
    // The record of the id and everything below it.
    void CollectIdsUnder(const std::string& id, std::vector<std::string>& ids) const;
    void CollectItemIds(Item item, std::vector<std::string>& ids) const;
    // Moves the node of the id below the selected unit; empty text on success or when declined.
    std::string TransferIn(const std::string& id);
    void InsertSubtree(Item oldItem, Item newItem);

    // --- the batch-delete mode: check boxes on the persons ---
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    void SetCheckBoxes(bool on);

    // The task links again, for the user now logged in.
    void FillTaskLinks();
    void RedrawTaskLinks();

    // Commands of the context menu go to the main window's dispatch.
    bool OnCommand(int id) override;

    OrgTreeControl* Tree() const { return m_tree; }
    CDlgMenuView* MenuView() const { return m_pMenuView; }
    static OrgNode* NodeOf(const QTreeWidgetItem* item);

    OrgTreeControl* m_tree = nullptr;
    Item m_hSelectedItem = nullptr;
    int m_bHandleSelChange = 1;
    std::vector<std::unique_ptr<OrgNode>> m_arrNodes;  // the records in the tree, in insertion order
    std::vector<std::unique_ptr<OrgNode>> m_arrLoaded; // records read but not (yet) in the tree
    std::vector<WarningEntry> m_arrWarnings;
    std::vector<std::string> m_arrSubtreeIds;
    int m_nRedCount = 0;
    int m_nOrangeCount = 0;
    int m_nYellowCount = 0;
    // The stored warnings could not be read: the counts above say nothing, and the home panel shows none.
    bool m_bWarningsUnread = false;

    static constexpr const char* kNoSelection = "当前选中:/";
    static constexpr const char* kTransferMissing = "转出的单位/人员不存在！";
    static constexpr const char* kTransferIntoItself = "不能调入到该单位自身或其下属单位！";
    // The wait window of a tree that takes long to read.
    static constexpr const char* kLoading = "正在读取单位和人员，请稍候...";
    static constexpr std::chrono::milliseconds kLoadingWindowDelay{300};
    static constexpr const char* kEvaluatingWarnings = "正在检查预警，请稍候...";
    static constexpr const char* kTreeUnread = "读取单位和人员失败！";
    static constexpr const char* kWarningsUnread = "读取预警信息失败！";

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnPaint(gdi::Dc& dc) override;
    void OnDestroy() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The ticked items below the item in pre-order; with what is below each ticked one instead of its walk.
    void CollectChecked(Item item, std::vector<std::string>& ids, bool withWhatIsBelow) const;
    void CreateTree();
    void LoadImages();
    QTreeWidgetItem* MakeItem(OrgNode* node, bool topLevel) const;
    // Takes every item out of the tree in one step, for FreeNodes.
    std::vector<QTreeWidgetItem*> TakeAllItems();
    // Frees all records and the tree control with every item in it, away from the window thread; a new, empty
    // control stands in its place.
    void FreeNodesWithControl();
    void SetItemImages(QTreeWidgetItem* item, const OrgNode& node) const;
    // Shows the warnings evaluated: the changed persons' images, the counters and the head count.
    void ShowWarnings(const WarningOutcome& outcome);
    std::vector<OrgNode*> NodePointers() const;
    void ApplyCheckBox(QTreeWidgetItem* item) const;
    void SelectInControl(Item item);
    void ExpandAncestors(Item item);
    void OpenBatchParents();
    void WriteSelectionText();
    void OnSelChanged();
    void OnItemClicked(QTreeWidgetItem* item);
    void OnItemExpanding(QTreeWidgetItem* item);
    void OnRightClick(QPoint viewportPoint);
    void OnPressBeside();

    CVELMApp& m_app;
    TreePanelHost& m_host;
    CDlgMenuView* m_pMenuView = nullptr;
    CSkinButton m_btnFold;
    bool m_bCheckBoxes = false;
    int m_nProgrammaticExpand = 0;
    std::vector<std::string> m_arrBatchParents; // ids of the closed items a batch has added below
    Item m_pSelectedAtPress = nullptr;          // the selection when the last press began
    std::vector<QIcon> m_icons;                 // the eleven tree images
    std::vector<QIcon> m_selectableIcons;       // image i with image i + 1 when selected
    bool m_bWarningsRead = false;               // m_arrWarnings holds the entries read with the loaded rows
    TreeFreeing m_freeing;
};

// Holds the panel's selection handling off while the program itself changes the tree or its selection (what
// it selects is not the user's choice); at its end the handling is as it was before, so holds may nest. A
// null panel holds nothing.
class SelectionHandlingOff {
public:
    explicit SelectionHandlingOff(CDlgMenu* menu) : m_menu(menu) {
        if (m_menu != nullptr) {
            m_saved = m_menu->m_bHandleSelChange;
            m_menu->m_bHandleSelChange = 0;
        }
    }
    explicit SelectionHandlingOff(CDlgMenu& menu) : SelectionHandlingOff(&menu) {}
    ~SelectionHandlingOff() {
        if (m_menu != nullptr) {
            m_menu->m_bHandleSelChange = m_saved;
        }
    }
    SelectionHandlingOff(const SelectionHandlingOff&) = delete;
    SelectionHandlingOff& operator=(const SelectionHandlingOff&) = delete;

private:
    CDlgMenu* m_menu;
    int m_saved = 0;
};
