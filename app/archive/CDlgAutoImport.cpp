/*
 * Turns dropped paths into an import plan, shows its counts and, after a confirmation, carries it
 * out under the selected tree node. The plan is made in Analyse while the dialog initialises, so
 * mode and paths must be set before DoModal. OnStartImport checks that the selection suits the
 * mode, then runs the import with the callbacks from Hooks, which add tree nodes and store
 * documents. The id of the last node added is shared between those callbacks and the final
 * selection.
 */
#include "app/archive/CDlgAutoImport.h"
#include "app/dialogs/FailureTeller.h"

#include "app/admin/DataDialogSupport.h"
#include "app/archive/ArchiveFileTemplates.h"
#include "app/controls/TreeHelpers.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "forms/store/RecordStore.h"
#include "platform/ui/core/MessageBox.h"

#include <QTreeWidget>
#include <memory>

namespace {

constexpr gdi::COLORREF kBlue = gdi::RGB(0, 0, 255);
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr const char* kImporting = "正在导入，请稍候...";

} // namespace

CDlgAutoImport::CDlgAutoImport(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : CSkinDialog(IDD_DLG_AUTO_IMPORT, parent), m_app(app), m_windows(windows) {
    RegisterArchiveFileTemplates();
    m_strCaption = "自动批量导入文件...";
    OnCommandId(IDC_START_IMPORT, [this] { OnStartImport(); });
}

CDlgAutoImport::~CDlgAutoImport() = default;

// Appends, so several calls add up; the plan does not follow until Analyse runs again.
void CDlgAutoImport::AddDroppedPaths(const std::vector<std::string>& paths) {
    m_arrDropped.insert(m_arrDropped.end(), paths.begin(), paths.end());
}

bool CDlgAutoImport::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_START_IMPORT, &m_btnStart);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_ARCHIVE_PROGRESS, &m_progress);
    SubclassDlgItem(IDC_SELECTED_PATH, &m_lblSelected);
    SubclassDlgItem(IDC_UNIT_COUNT, &m_lblUnits);
    SubclassDlgItem(IDC_PERSON_COUNT, &m_lblPersons);
    SubclassDlgItem(IDC_FILE_COUNT, &m_lblFiles);
    m_lblSelected.SetFontBold(true);
    m_lblSelected.SetTextColor(kBlue);
    // Right alignment keeps numbers of different length next to the unit word that follows them in
    // the template.
    for (CLabelCtrl* count : {&m_lblUnits, &m_lblPersons, &m_lblFiles}) {
        count->SetFontBold(true);
        count->SetTextColor(kRed);
        count->SetAlignment(CLabelCtrl::SS_RIGHT);
    }
    Analyse();
    return true;
}

void CDlgAutoImport::Analyse() {
    // The plan is replaced as a whole, so a second call does not count the same paths twice.
    m_plan = archive::AnalyseDrop(m_bFolderMode, m_arrDropped);
    SetDlgItemText(IDC_SELECTED_PATH,
                   m_windows.TreePanel() != nullptr ? m_windows.TreePanel()->GetSelectedPath() : "/");
    SetDlgItemText(IDC_UNIT_COUNT, std::to_string(m_plan.UnitCount()));
    SetDlgItemText(IDC_PERSON_COUNT, std::to_string(m_plan.PersonCount()));
    SetDlgItemText(IDC_FILE_COUNT, std::to_string(m_plan.FileCount()));
    // An empty plan leaves nothing to start, so the button stays disabled.
    EnableDlgItem(IDC_START_IMPORT, !m_plan.IsEmpty());
}

void CDlgAutoImport::Refuse(const std::string& message) {
    ui::MessageBox(message, "提示", ui::MB_ICONWARNING);
    // OnStartImport disabled the button on entry; without this the user could not choose another
    // node and try again.
    EnableDlgItem(IDC_START_IMPORT, true);
}

archive::AutoImportHooks CDlgAutoImport::Hooks() {
    archive::AutoImportHooks hooks;
    CDlgMenu* menu = m_windows.TreePanel();
    // An empty parent id stands for the top of the tree, passed on as a null item. Without a tree
    // the count is 0.
    hooks.childCount = [menu](const std::string& parentId) {
        if (menu == nullptr || menu->Tree() == nullptr) {
            return 0;
        }
        return CountTreeChildren(menu->Tree(), parentId.empty() ? nullptr : menu->FindItemById(parentId));
    };
    hooks.addNode = [this, menu](const std::string& parentId, const OrgNode& node) {
        // Overwritten for each node, so after the import it names the last one; it stays empty
        // when only documents were stored.
        m_strLastAddedId = node.ID;
        if (menu != nullptr) {
            // The tree gets its own copy of the node and owns it; the import keeps the one it
            // passed in.
            menu->AddNode(parentId.empty() ? nullptr : menu->FindItemById(parentId), std::make_unique<OrgNode>(node));
        }
    };
    // Answers an empty string for a stored document and the error text otherwise, so one failed
    // document is reported to the import rather than ending the dialog.
    hooks.storeDocument = [this](const archive::AutoImportDocument& document) {
        if (m_app.m_pDataAccess == nullptr) {
            return m_app.DatabaseError();
        }
        // The document's whole file goes in with its row, and the commit waits for the disk: on a worker.
        forms::ArchiveRecord record = archive::DocumentArchiveRecord(document, m_app.m_strLoginUser);
        const forms::WarningRules rules{m_app.m_tagYJCS.YJCS, m_app.m_tagYJCS.iQBCS};
        const forms::StoreOutcome outcome =
            LongWork(kImporting).OnDatabase(*m_app.m_pDataAccess, [&](ui::WorkMonitor& monitor, CDataAccess& db) {
                return forms::StoreImportedRecord(db, record, document.path, rules, &monitor);
            });
        return outcome.Stored() ? std::string() : outcome.error;
    };
    return hooks;
}

void CDlgAutoImport::OnStartImport() {
    // Disabled before the first check so that a second click cannot start another import; each
    // early way out enables it again.
    EnableDlgItem(IDC_START_IMPORT, false);
    CDlgMenu* menu = m_windows.TreePanel();
    const OrgNode* selected = menu != nullptr ? menu->GetSelectedNode() : nullptr;
    const std::string path = menu != nullptr ? menu->GetSelectedPath() : "/";
    if (m_bFolderMode) {
        // Folders become units and persons, which cannot hang below a person.
        if (selected != nullptr && selected->IsPerson()) {
            Refuse("当前选中的是人员 '" + path + "'，请重新选择一个单位/部门！");
            return;
        }
        // With nothing selected the import goes to the top of the tree. A drop of person folders
        // alone is refused there because no unit would hold them; a plan that has a unit path
        // passes.
        if (selected == nullptr && m_plan.unitPaths.empty() && !m_plan.personPaths.empty()) {
            Refuse("当前选中的是 '" + path + "'，请重新选择一个单位/部门！");
            return;
        }
    } else if (selected == nullptr || !selected->IsPerson()) {
        Refuse("当前选中的是 '" + path + "'，请重新选择一个人员！");
        return;
    }
    // No is the default button, so a stray Enter does not import.
    if (ui::MessageBox("确认在 '" + path + "' 下面导入电子档案吗？", "请确认",
                       ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) != ui::IDYES) {
        EnableDlgItem(IDC_START_IMPORT, true);
        return;
    }
    // Copied before nodes are added; empty means the top of the tree.
    const std::string selectedId = selected != nullptr ? selected->ID : std::string();
    archive::AutoImportResult result;
    // The new nodes come with the selection handling off; the panel takes the last of them once, at the end.
    {
        // The guard must end with this block: SelectNodeById below relies on selection handling
        // being on again.
        const SelectionHandlingOff off(menu);
        admin::RunDataWorkInSlices(
            kImporting, m_progress, {&m_btnCancel}, [&](const admin::ProgressCallback& progress) {
                archive::AutoImportHooks hooks = Hooks();
                hooks.progress = progress;
                // Without a database a folder drop takes the file route too, where storeDocument
                // answers DatabaseError() for a document it is given.
                result = m_bFolderMode && m_app.m_pDataAccess != nullptr
                             ? archive::RunFolderImport(*m_app.m_pDataAccess, m_plan, selectedId, hooks)
                             : archive::RunFileImport(m_plan, selectedId, hooks);
                // An empty answer reports no error for the work as a whole; single failures are
                // gathered in result instead.
                return std::string();
            });
    }
    // The stored records count toward the warnings as any other store's do: the tree shows them at once.
    m_windows.EvaluateWarnings();
    if (menu != nullptr) {
        if (!m_strLastAddedId.empty()) {
            menu->SelectNodeById(m_strLastAddedId);
        }
    }
    // One box for the whole import: what it stored and made, and each folder or file it could not import.
    if (result.failures == 0) {
        ui::MessageBox(archive::AutoImportSummary(result), "提示", ui::MB_ICONINFORMATION);
    } else {
        Failure failure{archive::AutoImportSummary(result)};
        const auto joined = [](const std::vector<std::string>& paths) {
            std::string text;
            for (const std::string& path : paths) {
                text += (text.empty() ? "" : "、") + path;
            }
            return text;
        };
        // Units A and B and person C give "新增单位：A、B", a line break and "新增人员：C". With persons
        // alone the text starts without a line break.
        if (!result.unitsMade.empty()) {
            failure.record = "新增单位：" + joined(result.unitsMade);
        }
        if (!result.personsMade.empty()) {
            failure.record += (failure.record.empty() ? std::string() : std::string("\r\n")) + "新增人员：" +
                              joined(result.personsMade);
        }
        for (const archive::AutoImportResult::Failed& failed : result.failed) {
            failure.items.push_back({failed.what, failed.cause});
        }
        TellFailureAsWarning(failure);
    }
    // No node was added, so nothing new was selected above; the node already selected is shown
    // again to bring in its new records.
    if (result.stored > 0 && menu != nullptr && m_strLastAddedId.empty()) {
        menu->ShowSelectedNode();
    }
    EndDialog(ui::IDOK);
}
