/*
 * Writes a report file with either the whole organisation or the units and persons checked in a
 * tree. The tree is loaded once when the dialog opens: a worker reads the nodes and makes their
 * items, then the window thread puts them into the tree, and m_arrNodes keeps the nodes that the
 * items point to. The mode decides whether the tree and its helpers are enabled and whether
 * OnExport gathers ids from it. Checks, searches and clicks act on the same tree, while a timer
 * ties the run button to the chosen path.
 */
#include "app/admin/CDlgReportExport.h"

#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "app/admin/DataDialogSupport.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/dialogs/FailureTeller.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "common/text/CFuncString.h"
#include "org/search/PickerLists.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QRadioButton>

#include <chrono>

namespace {

constexpr const char* kFilter = "上报电子档案 (*.vrx)|*.vrx|";
constexpr const char* kExtension = ".vrx";
constexpr const char* kReadingTree = "正在读取单位和人员，请稍候...";
// The wait window appears only when the reading takes longer than this, so a quick load does not
// flash it.
constexpr std::chrono::milliseconds kReadingTreeWindowDelay{300};
constexpr const char* kSelectedLook = "QTreeWidget { background: white; outline: 0; show-decoration-selected: 0; }"
                                      "QTreeWidget::item:selected { color: rgb(0,0,255); background: white;"
                                      " border: 1px solid rgb(0,0,255); }";

} // namespace

CDlgReportExport::CDlgReportExport(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_REPORT_EXPORT, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "数据上报";
    OnCommandId(IDC_MODE_ALL, [this] { OnModeAll(); });
    OnCommandId(IDC_MODE_CHOSEN, [this] { OnModeChosen(); });
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_RUN, [this] { OnExport(); });
    OnCommandId(IDC_SELECT_ABOVE_DEPUTY, [this] { OnSelectAboveDeputy(); });
    OnCommandId(IDC_CHECK_ALL, [this] { OnCheckAll(); });
    OnCommandId(IDC_CLEAR_ALL, [this] { OnClearAll(); });
}

CDlgReportExport::~CDlgReportExport() = default;

bool CDlgReportExport::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_SELECT_ABOVE_DEPUTY, &m_btnAboveDeputy);
    SubclassDlgItem(IDC_CHECK_ALL, &m_btnCheckAll);
    SubclassDlgItem(IDC_CLEAR_ALL, &m_btnClearAll);
    SubclassDlgItem(IDC_SEARCH, &m_search);
    m_search.LoadItems(search::kUnitsAndPersons.statement, search::kUnitsAndPersons.columns, 1, 0);
    m_search.SetDropSize(200, 220);
    SubclassDlgItem(IDC_RUN, &m_btnRun);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_PROGRESS, &m_progress);

    // The tree is made in code and takes the geometry of a placeholder control. As a child of the
    // dialog it is deleted by Qt along with it.
    m_pTree = new CCheckTreeCtrl(this);
    ui::SetControlId(m_pTree, IDC_UNIT_TREE);
    if (QWidget* place = GetDlgItem(IDC_TREE_PLACE)) {
        m_pTree->setGeometry(place->geometry());
    }
    m_pTree->setFont(admin::DialogFont(m_app));
    m_pTree->setIconSize(QSize(16, 16));
    m_pTree->setStyleSheet(kSelectedLook);
    m_pTree->show();
    connect(m_pTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { m_pLastHit = item; });
    ui::OnMessage(this, ui::WM_NOTIFY, [this](ui::WPARAM, ui::LPARAM lParam) -> ui::LRESULT {
        const auto* notify = reinterpret_cast<const CheckTreeNotify*>(lParam);
        // Notifications from other controls arrive here too, so both the sender and the code are
        // checked before the item is used.
        if (notify != nullptr && notify->hdr.hwndFrom == m_pTree && notify->hdr.code == ui::NM_CLICK) {
            OnTreeCheck(notify->item, notify->checked);
        }
        return 0;
    });
    ui::OnMessage(this, kSearchMessage, [this](ui::WPARAM, ui::LPARAM lParam) -> ui::LRESULT {
        // The message carries the picked id as a C string; a zero lParam becomes an empty id,
        // which OnSearchPicked ignores.
        OnSearchPicked(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    });
    ui::OnMessage(this, kSearchQueryMessage, [](ui::WPARAM, ui::LPARAM) -> ui::LRESULT { return 1; });

    LoadTree();
    // The mode, the radio button and the enabled state are set together here so that they agree
    // from the start. EnableChoice uses m_pTree, so it can run only after the tree has been made.
    m_nMode = 0;
    if (auto* all = GetDlgItemAs<QRadioButton>(IDC_MODE_ALL)) {
        all->setChecked(true);
    }
    EnableChoice(false);
    SetTimer(kTimerId, kTimerPeriodMs);
    return true;
}

void CDlgReportExport::LoadTree() {
    // Clearing deletes the items, so m_pLastHit must be reset with it. It also comes before
    // m_arrNodes is replaced below, so that no item is left pointing to a freed node.
    m_pTree->clear();
    m_pLastHit = nullptr;
    admin::NodeItems items;
    if (m_app.m_pDataAccess != nullptr) {
        // Every unit and person of the organisation: read and made into items on a worker.
        const admin::NodeIcons& icons = admin::TreeNodeIcons();
        std::string error;
        {
            // The inner scope ends the LongWork before a failure is told. The worker fills error
            // by reference, and it is read only after OnDatabase has returned.
            LongWork work(kReadingTree);
            work.ShowAfter(kReadingTreeWindowDelay);
            items = work.OnDatabase(*m_app.m_pDataAccess, [&icons, &error](ui::WorkMonitor&, CDataAccess& db) {
                auto outline = OrgNodeLoader::LoadRankedOutline(db);
                error = outline ? std::string() : db.m_strError;
                // A failed reading gives an empty list here, so the code below still runs and
                // leaves an empty tree.
                return admin::MakeNodeItems(std::move(outline).value_or(std::vector<std::unique_ptr<OrgNode>>{}),
                                            [&icons](OrgNode& node) {
                                                QTreeWidgetItem* item = CCheckTreeCtrl::NewItem(node.MC, &node);
                                                item->setIcon(0, icons.Of(node));
                                                return item;
                                            });
            });
        }
        if (!error.empty()) {
            // No report is made of an organisation that could not be read.
            EnableDlgItem(IDC_RUN, false);
            TellFailure({orgwidgets::kRecordsUnread, error});
        }
    }
    // The items were made outside any tree, as a worker must not touch a widget; they join it here
    // on the window thread.
    m_arrNodes = admin::FillNodeTree(*m_pTree, std::move(items));
}

void CDlgReportExport::EnableChoice(bool enable) {
    for (QWidget* control :
         {static_cast<QWidget*>(m_pTree), static_cast<QWidget*>(&m_search), static_cast<QWidget*>(&m_btnAboveDeputy),
          static_cast<QWidget*>(&m_btnCheckAll), static_cast<QWidget*>(&m_btnClearAll)}) {
        control->setEnabled(enable);
    }
}

// Switching to this mode keeps the checks in the tree, but OnExport does not look at them while
// m_nMode is 0.
void CDlgReportExport::OnModeAll() {
    m_nMode = 0;
    EnableChoice(false);
}

void CDlgReportExport::OnModeChosen() {
    m_nMode = 1;
    EnableChoice(true);
}

void CDlgReportExport::OnTimer(int id) {
    if (id == kTimerId) {
        EnableDlgItem(IDC_RUN, !m_strPath.empty());
    }
}

void CDlgReportExport::OnTreeCheck(QTreeWidgetItem* item, bool checked) {
    m_pLastHit = item;
    m_pTree->setCurrentItem(item);
    // The new state goes down to everything below the item first, then the parents are brought
    // into line. Checking a unit with three persons, for example, checks all three before the
    // units above are updated.
    m_pTree->SetSubtreeCheck(item, checked);
    m_pTree->UpdateParentChecks(item, checked);
}

void CDlgReportExport::OnSelectAboveDeputy() {
    m_pTree->CheckByRankGroup("副科以上");
}

void CDlgReportExport::OnCheckAll() {
    m_pTree->SetAllChecks(true);
}

void CDlgReportExport::OnClearAll() {
    m_pTree->SetAllChecks(false);
}

// Picking a search result only moves to the node and does not check it. The first node with that
// id and an item wins; an unknown id leaves the current item as it was.
void CDlgReportExport::OnSearchPicked(const std::string& id) {
    if (id.empty()) {
        return;
    }
    for (const auto& node : m_arrNodes) {
        if (node->ID == id && node->item != nullptr) {
            admin::ExpandAncestors(node->item);
            m_pTree->setCurrentItem(node->item);
            m_pTree->scrollToItem(node->item);
            m_pLastHit = node->item;
            return;
        }
    }
}

void CDlgReportExport::OnBrowse() {
    if (const std::optional<std::string> path =
            admin::ChooseDataFile(this, true, "请选择上报电子档案保存路径", kFilter, kExtension)) {
        m_strPath = *path;
        SetDlgItemText(IDC_FILE_PATH, m_strPath);
    }
}

void CDlgReportExport::OnExport() {
    // The list stays empty in the whole-organisation mode, and an empty list means no restriction
    // to the export. That is why a choice with nothing checked has to be refused below instead of
    // being passed on.
    std::vector<std::string> ids;
    if (m_nMode == 1) {
        std::vector<QTreeWidgetItem*> checked;
        m_pTree->GetCheckedItems(checked);
        if (checked.empty()) {
            ui::MessageBox("至少要选择一个人员才能进行上报数据操作！", "提示", ui::MB_ICONWARNING);
            return;
        }
        int persons = 0;
        for (QTreeWidgetItem* item : checked) {
            if (const OrgNode* node = m_pTree->GetItemData(item)) {
                // Checked units go into the ids as well, but only persons are counted for the
                // question: one unit and two persons give three ids and the number 2.
                persons += node->IsPerson() ? 1 : 0;
                ids.push_back(node->ID);
            }
        }
        if (ui::MessageBox("确认本次共上报 " + std::to_string(persons) + " 人吗 ？", "请确认",
                           ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) != ui::IDYES) {
            return;
        }
    }
    // The same writer goes to the runner and, by reference, to the export callback, so it has to
    // live until the runner returns.
    admin::DataFileWriter file(m_strPath);
    const admin::DataFileWork made = admin::RunDataFileWork(
        "正在生成上报数据，请稍候...", m_app.m_adoDatabase, m_progress, {&m_btnRun, &m_btnBrowse, &m_btnCancel}, file,
        [&](const admin::ProgressCallback& progress) {
            return admin::ExportDataFile(m_app.m_adoDatabase, file, ids, progress, "");
        });
    // A file that could not be created and an export that failed later get different messages, but
    // both leave the dialog open with its checks, so the user can try again.
    if (!made.created) {
        TellFailure({"生成上报文件失败！", made.error, m_strPath});
        return;
    }
    const std::string& error = made.error;
    if (!error.empty()) {
        TellFailure({"上报数据生成失败！", error, m_strPath});
        return;
    }
    ui::MessageBox("上报数据生成成功！", "提示", ui::MB_ICONINFORMATION);
    EndDialog(ui::IDOK);
}

void CDlgReportExport::OnDestroy() {
    CSkinDialog::OnDestroy();
    // The nodes are freed only after the base class has handled the destruction, since the tree's
    // items hold bare pointers to them.
    m_arrNodes.clear();
}
