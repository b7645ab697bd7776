/*
 * Carries out the commands that add, change, delete and transfer units and persons, and opens the
 * dialogs belonging to them. Wire binds the commands to handlers, and a handler typically takes
 * the selected node from the tree panel, runs a dialog or a database job, and then brings the tree
 * and the home panel into step. Database changes come before changes to the tree, so a failed job
 * leaves the tree as it was. RegisterPersonDialogs hooks all this into the window services.
 */
#include "app/org/PersonCommands.h"

#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/dialogs/FailureTeller.h"
#include "app/login/CDlgAdminPwd.h"
#include "app/org/CDlgAutoWarning.h"
#include "app/org/CDlgBatchAddPerson.h"
#include "app/org/CDlgBatchDelete.h"
#include "app/org/CDlgLeave.h"
#include "app/org/CDlgMenu.h"
#include "app/org/CDlgPersonInfo.h"
#include "app/org/CDlgRunWarning.h"
#include "app/org/CDlgSortOrder.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/tasks/RedrawViewNow.h"
#include "app/work/LongWork.h"
#include "archive/newarchive/ArchiveFormats.h"
#include "common/db/FailureText.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "org/persons/NodeStatements.h"
#include "org/persons/PersonStore.h"
#include "org/persons/TransferDocument.h"

#include <QDate>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr const char* kUnitRecordForm = "单位基本情况记载一览表";
constexpr const char* kReadingTree = "正在读取单位和人员，请稍候...";

} // namespace

// The object must already be owned by a shared_ptr, or shared_from_this throws. Each handler holds
// a share, which keeps the object alive for as long as the dispatcher keeps the handlers.
void PersonCommands::Wire(CommandDispatcher& d) {
    d.SetHandler(cmd::kAddUnit, [self = shared_from_this()] { self->OnAddUnit(); });
    d.SetHandler(cmd::kAddSubUnit, [self = shared_from_this()] { self->OnAddSubUnit(); });
    d.SetHandler(cmd::kAddPerson, [self = shared_from_this()] { self->OnAddPerson(); });
    d.SetHandler(cmd::kModify, [self = shared_from_this()] { self->OnModify(); });
    d.SetHandler(cmd::kBatchAddPersons, [self = shared_from_this()] { self->OnBatchAddPersons(); });
    d.SetHandler(cmd::kRetire, [self = shared_from_this()] { self->OnRetire(); });
    d.SetHandler(cmd::kToggleBatchDeleteMode, [self = shared_from_this()] { self->OnToggleBatchDeleteMode(); });
    d.SetHandler(cmd::kDelete, [self = shared_from_this()] { self->OnDelete(); });
    d.SetHandler(cmd::kTransferOut, [self = shared_from_this()] { self->OnTransferOut(); });
    d.SetHandler(cmd::kTransferIn, [self = shared_from_this()] { self->OnTransferIn(); });
    d.SetHandler(cmd::kGenerateJpgTemplates, [self = shared_from_this()] { self->OnGenerateJpgTemplates(); });
    d.SetHandler(cmd::kClearAllData, [self = shared_from_this()] { self->OnClearAllData(); });
    d.SetHandler(cmd::kBatchDeleteJunior, [self = shared_from_this()] { self->OnBatchDeleteJunior(); });
    // The record form opens in the archive window.
    if (m_windows.Dialogs().runArchiveWindow) {
        // Without that function the command gets no handler here, which is why OnUnitBasicRecord
        // calls it without testing it.
        d.SetHandler(cmd::kUnitBasicRecord, [self = shared_from_this()] { self->OnUnitBasicRecord(); });
    }
}

void PersonCommands::RebuildTree() {
    if (CDlgMenu* tree = m_windows.TreePanel()) {
        tree->ReloadTree();
    }
}

void PersonCommands::FocusMainFrame() {
    m_windows.FocusMainWindow();
}

// The kind goes into LX, 0 for a unit and 1 for a person, and has to match the template. When a
// parent is wanted but nothing is selected, the dialog opens with no parent filled in.
void PersonCommands::RunPersonDialog(int templateId, int kind, bool withParent) {
    CDlgPersonInfo dialog(templateId, nullptr, m_app, m_windows);
    dialog.m_record.LX = kind;
    const OrgNode* selected = m_windows.SelectedNode();
    if (withParent && selected != nullptr) {
        dialog.m_record.PID = selected->ID;
        dialog.m_strParentName = selected->MC;
    }
    dialog.DoModal();
}

void PersonCommands::OnAddUnit() {
    RunPersonDialog(IDD_DLG_UNIT, 0, false);
}

void PersonCommands::OnAddSubUnit() {
    RunPersonDialog(IDD_DLG_UNIT, 0, true);
}

void PersonCommands::OnAddPerson() {
    RunPersonDialog(IDD_DLG_PERSON, 1, true);
}

// The dialog edits a copy, so cancelling leaves the node in the tree untouched. After OK the new
// name is written to the node and its row directly, which spares a reload of the whole tree.
void PersonCommands::OnModify() {
    CDlgMenu* tree = m_windows.TreePanel();
    OrgNode* node = tree != nullptr ? tree->GetSelectedNode() : nullptr;
    if (node == nullptr) {
        return;
    }
    CDlgPersonInfo dialog(node->IsPerson() ? IDD_DLG_PERSON : IDD_DLG_UNIT, nullptr, m_app, m_windows);
    dialog.m_record = *node;
    // The copy must not pass for the record that belongs to the row in the tree.
    dialog.m_record.item = nullptr;
    // The parent is taken from where the item stands in the tree, not from the record's own field;
    // a top item therefore opens with an empty parent.
    dialog.m_record.PID.clear();
    if (const OrgNode* parent = CDlgMenu::NodeOf(tree->m_hSelectedItem->parent())) {
        dialog.m_record.PID = parent->ID;
        dialog.m_strParentName = parent->MC;
    }
    if (dialog.DoModal() != ui::IDOK) {
        return;
    }
    // The dialog has updated the record; the selection may have moved meanwhile, the node has not.
    node->MC = dialog.m_record.MC;
    m_app.MarkHomePanelStale();
    if (node->item != nullptr) {
        node->item->setText(0, QString::fromStdString(node->MC));
    }
}

void PersonCommands::OnBatchAddPersons() {
    CDlgBatchAddPerson dialog(nullptr, m_app, m_windows);
    dialog.DoModal();
    FocusMainFrame();
}

// The tree is reloaded only after OK, since a cancelled dialog reports nothing to show.
void PersonCommands::OnRetire() {
    CDlgLeave dialog(nullptr, m_app, m_windows);
    if (dialog.DoModal() == ui::IDOK) {
        RebuildTree();
    }
}

// Switching the boxes off also reloads the tree, while switching them on keeps the rows as they
// are.
void PersonCommands::OnToggleBatchDeleteMode() {
    CDlgMenu* tree = m_windows.TreePanel();
    if (tree == nullptr) {
        return;
    }
    if (tree->HasCheckBoxes()) {
        tree->SetCheckBoxes(false);
        RebuildTree();
    } else {
        tree->SetCheckBoxes(true);
    }
}

// Runs on the window thread after the database has deleted the records, with a tree panel the
// caller has checked. The records leave the tree before the warnings are evaluated and the links
// redrawn, so both work on what remains.
void PersonCommands::RemoveNodes(CDlgMenu::TakeOut out) {
    CDlgMenu* tree = m_windows.TreePanel();
    tree->TakeOutRecords(std::move(out));
    tree->ClearSelection();
    m_app.MarkHomePanelStale();
    tree->EvaluateWarnings();
    tree->RedrawTaskLinks();
}

// Works in four steps: gather the ids or the selected item, ask, delete in the database, and only
// then take the rows out. The ticked mode gathers before asking because the question names the
// count; the single mode asks with the name and gathers the subtree afterwards.
void PersonCommands::OnDelete() {
    CDlgMenu* tree = m_windows.TreePanel();
    if (tree == nullptr || m_app.m_pDataAccess == nullptr) {
        return;
    }
    // CollectSubtreeIds leaves its result in this member, so it is emptied before use and again on
    // the way out.
    tree->m_arrSubtreeIds.clear();
    // The ids of a unit's subtree are tens of thousands of items to visit: they are gathered on a worker while the
    // window thread waits, as the statements and the records to take out are. The tree stays as it is meanwhile:
    // the wait takes no input.
    std::vector<std::string> ids;
    // Stays null in the ticked mode, which tells the job below that ids is already complete.
    CDlgMenu::Item subtree = nullptr;
    if (tree->HasCheckBoxes()) {
        // Every ticked node goes with everything below it, so that nothing is left without its parent.
        LongWork collect(kReadingTree);
        collect.ShowAfter(kSmallWriteWindowDelay);
        ids = collect.OnWorker([tree](ui::WorkMonitor&) {
            std::vector<std::string> ticked;
            tree->CollectCheckedSubtrees(nullptr, ticked);
            // A ticked person inside a ticked unit can be reached twice, once by itself and once
            // through the unit. With unit A and its person B ticked, A, B, B becomes A, B, and the
            // count in the question is 2.
            return persons::UniqueInOrder(ticked);
        });
        const std::string question = "确认是否批量删除 " + std::to_string(ids.size()) + " 人吗？";
        if (ui::MessageBox(question, "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
            return;
        }
    } else {
        const OrgNode* node = tree->GetSelectedNode();
        if (node == nullptr) {
            return;
        }
        const std::string question = "确认是否删除 " + node->MC + " 吗？";
        if (ui::MessageBox(question, "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
            return;
        }
        // Only the node's own id is known yet; the job adds those below it.
        ids.push_back(node->ID);
        subtree = tree->m_hSelectedItem;
    }
    CDlgMenu::TakeOut out;
    // The job refers to ids and out by reference, and both are read again only after
    // RunBehindWindow has returned. It answers false as soon as the deletion fails, so out is then
    // still empty.
    const auto remove = [&ids, &out, tree, subtree](ui::WorkMonitor& monitor, CDataAccess& lent) {
        if (subtree != nullptr) {
            tree->CollectSubtreeIds(subtree);
            ids.insert(ids.end(), tree->m_arrSubtreeIds.begin(), tree->m_arrSubtreeIds.end());
        }
        if (!persons::DeleteNodes(lent, ids, monitor)) {
            return false;
        }
        // Finding the records to take out only reads the tree, so it can run here, whereas
        // changing the tree waits for RemoveNodes on the window thread.
        out = tree->FindTakeOut(ids);
        return true;
    };
    if (!RunBehindWindow(*m_app.m_pDataAccess, kDeleting, remove)) {
        // A failed deletion returns without calling RemoveNodes, so every row stays visible.
        TellFailure({kDeleteFailed, m_app.m_pDataAccess->m_strError});
        tree->m_arrSubtreeIds.clear();
        return;
    }
    RemoveNodes(std::move(out));
    tree->m_arrSubtreeIds.clear();
}

// Just the node's id is handed over for the clipboard. The node stays in its place in the tree,
// and the move itself is made by OnTransferIn.
void PersonCommands::OnTransferOut() {
    const OrgNode* node = m_windows.SelectedNode();
    if (node == nullptr) {
        return;
    }
    if (!transfer::PutTransferOnClipboard(node->ID)) {
        ui::MessageBox("无法将调出的单位/人员放到剪贴板！", "提示", ui::MB_OK | ui::MB_ICONERROR);
    }
}

void PersonCommands::OnTransferIn() {
    CDlgMenu* tree = m_windows.TreePanel();
    if (tree == nullptr) {
        return;
    }
    const std::string id = transfer::TransferIdFromClipboard();
    if (id.empty()) {
        ui::MessageBox(kReadFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
    }
    const std::string answer = tree->TransferIn(id);
    // These two answers are refusals that already read as messages and are shown as they stand.
    // Any other text is passed on as the error behind a failed transfer, and an empty answer means
    // there is nothing to tell.
    if (answer == CDlgMenu::kTransferMissing || answer == CDlgMenu::kTransferIntoItself) {
        ui::MessageBox(answer, "提示", ui::MB_OK | ui::MB_ICONERROR);
    } else if (!answer.empty()) {
        TellFailure({kTransferFailed, answer});
    }
}

// Opens the selected unit's record form in the archive window, either the one it already has or a
// new one. The choice is passed through the application's current archive, which must be filled
// before the window is run.
void PersonCommands::OnUnitBasicRecord() {
    CDlgMenu* tree = m_windows.TreePanel();
    OrgNode* unit = tree != nullptr ? tree->GetSelectedNode() : nullptr;
    if (unit == nullptr || unit->IsPerson()) {
        ui::MessageBox(kSelectUnit, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    const std::string templateId = CVELMApp::GetTemplateIdByName(kUnitRecordForm);
    std::string wid;
    std::string error;
    // A false result means the lookup failed. A true result with an empty wid means that the unit
    // has no such record yet, and leads to a new one below.
    if (!persons::UnitRecordId(*m_app.m_pDataAccess, unit->ID, templateId, wid, error)) {
        TellFailure({kUnitRecordUnread, error, {}, "单位：" + unit->MC});
        return;
    }
    // Cleared first, so that no field of the archive opened before carries over into this one.
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_nKind = 0;
    if (!wid.empty()) {
        m_app.m_bNewArchive = 0;
        m_app.m_curArchive.m_strWID = wid;
    } else {
        m_app.m_bNewArchive = 1;
        m_app.m_curArchive.m_strWJM = kUnitRecordForm;
        m_app.m_curArchive.m_strRID = unit->ID;
        // This is a bare pointer to the tree's record, so the record has to stay alive while the
        // archive refers to it.
        m_app.m_curArchive.m_pOwnerNode = unit;
        m_app.m_curArchive.m_strQSRQ = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    }
    m_windows.Dialogs().runArchiveWindow(m_windows, {}, {});
    FocusMainFrame();
}

void PersonCommands::OnGenerateJpgTemplates() {
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    // The old rows go and the twelve new ones come in one transaction: a failure keeps the old rows.
    const auto renew = [](ui::WorkMonitor&, CDataAccess& lent) { return newarchive::RenewStandingFormats(lent); };
    if (!RunBehindWindow(*m_app.m_pDataAccess, "正在保存，请稍候...", renew, kSmallWriteWindowDelay)) {
        TellFailure({kJpgTemplatesFailed, m_app.DatabaseError()});
    }
}

// Nothing is deleted until the administrator password is accepted and the question, which has No
// as its default button, is answered with Yes.
void PersonCommands::OnClearAllData() {
    CDlgAdminPwd password(nullptr, m_app);
    if (password.DoModal() != ui::IDOK) {
        return;
    }
    if (ui::MessageBox(kClearQuestion, "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return;
    }
    // The null test comes first and keeps the right side from running without a database. That
    // case is told as a failure too, so the clerk who confirmed never goes without an answer.
    if (m_app.m_pDataAccess == nullptr ||
        !RunBehindWindow(*m_app.m_pDataAccess, kClearing, [](ui::WorkMonitor& monitor, CDataAccess& lent) {
            return persons::ClearAllData(lent, monitor);
        })) {
        TellFailure({kClearFailed, m_app.DatabaseError()});
        return;
    }
    ui::MessageBox("成功清空所有数据！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    // The nodes on show still stand for deleted records, so the tree is read again.
    RebuildTree();
    m_app.MarkHomePanelStale();
}

void PersonCommands::OnBatchDeleteJunior() {
    CDlgAdminPwd password(nullptr, m_app);
    if (password.DoModal() != ui::IDOK) {
        return;
    }
    CDlgBatchDelete dialog(nullptr, m_app, m_windows);
    dialog.DoModal();
    // The dialog's own flag decides, not the button that closed it, so deletions made before the
    // dialog was dismissed still reach the tree.
    if (dialog.m_bChanged != 0) {
        RebuildTree();
    }
}

// The stored functions hold the application by reference, so it must outlive the dialogs
// structure. Each dialog is made afresh for a call and is gone when the call returns.
void RegisterPersonDialogs(CVELMApp& app, WindowDialogs& dialogs) {
    dialogs.runRunWarning = [&app](WindowServices& windows, int level) {
        CDlgRunWarning dialog(nullptr, app, windows);
        dialog.m_nLevel = level;
        return dialog.DoModal();
    };
    dialogs.runAutoWarning = [&app](WindowServices&) {
        CDlgAutoWarning dialog(nullptr, app);
        return dialog.DoModal();
    };
    dialogs.runSortOrder = [&app](WindowServices&) {
        CDlgSortOrder dialog(nullptr, app);
        dialog.DoModal();
        // The answer tells the caller whether the order was changed, however the dialog was
        // closed.
        return dialog.m_bChanged != 0;
    };
    dialogs.clipboardHasTransfer = [] { return transfer::ClipboardHasTransfer(); };
    // Added to a list, so it stands beside whatever other wiring is registered. Each run makes a
    // separate PersonCommands for the window given.
    dialogs.wireCommands.push_back([&app](CommandDispatcher& dispatcher, WindowServices& windows) {
        // The temporary pointer ends with this statement; from then on the handlers set by Wire
        // are what keeps the object alive.
        std::make_shared<PersonCommands>(app, windows)->Wire(dispatcher);
    });
}
