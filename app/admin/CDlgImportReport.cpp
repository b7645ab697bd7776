#include "app/admin/CDlgImportReport.h"

#include "admin/DataImport.h"
#include "app/admin/AdminTree.h"
#include "app/admin/DataDialogSupport.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/dialogs/FailureTeller.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "common/text/CFuncString.h"
#include "org/search/PickerLists.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QMouseEvent>
#include <QTreeWidget>

#include <chrono>

namespace {

// The top of the tree, where a file's units go without a receiving unit, as the clerk knows it.
constexpr const char* kRootName = "根目录";

constexpr const char* kFilter = "上报电子档案 (*.vrx)|*.vrx|";
constexpr const char* kReading = "正在打开文件，请耐心等待...";
constexpr const char* kReadingUnits = "正在读取数据，请稍候...";
// Most databases give their units at once: the wait window shows only when it takes longer.
constexpr std::chrono::milliseconds kUnitsWindowDelay{300};
constexpr gdi::COLORREF kBlue = gdi::RGB(0, 0, 255);
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr const char* kTreeLook = "QTreeWidget { background: white; outline: 0; show-decoration-selected: 0; }"
                                  "QTreeWidget::item:selected { color: rgb(0,0,255); background: white;"
                                  " border: 1px solid rgb(0,0,255); }";

const OrgNode* NodeOfItem(const QTreeWidgetItem* item) {
    return item == nullptr ? nullptr : reinterpret_cast<const OrgNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// The items of a tree of nodes, made in no tree (on a worker).
admin::NodeItems MakeItems(std::vector<std::unique_ptr<OrgNode>> nodes, const admin::NodeIcons& icons) {
    return admin::MakeNodeItems(std::move(nodes), [&icons](OrgNode& node) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QString::fromStdString(node.MC));
        item->setIcon(0, icons.Of(node));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&node)));
        return item;
    });
}

} // namespace

CDlgImportReport::CDlgImportReport(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : CSkinDialog(IDD_DLG_IMPORT_REPORT, parent), m_app(app), m_windows(windows) {
    RegisterDataDialogTemplates();
    m_strCaption = "导入上报数据";
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_SELECT_ROOT, [this] { OnSelectRoot(); });
    OnCommandId(IDC_RUN, [this] { OnImport(); });
}

CDlgImportReport::~CDlgImportReport() = default;

QTreeWidget* CDlgImportReport::MakeTree(int id, int placeId) {
    auto* tree = new QTreeWidget(this);
    ui::SetControlId(tree, id);
    if (QWidget* place = GetDlgItem(placeId)) {
        tree->setGeometry(place->geometry());
    }
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setFont(admin::DialogFont(m_app));
    tree->setIconSize(QSize(16, 16));
    tree->setStyleSheet(kTreeLook);
    tree->show();
    return tree;
}

bool CDlgImportReport::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_SEARCH, &m_search);
    m_search.LoadItems(search::kUnits.statement, search::kUnits.columns, 1, 0);
    m_search.SetDropSize(200, 220);
    SubclassDlgItem(IDC_RUN, &m_btnRun);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_SELECT_ROOT, &m_btnRoot);
    SubclassDlgItem(IDC_PROGRESS, &m_progress);
    SubclassDlgItem(IDC_FILE_HEADING, &m_lblFileHeading);
    SubclassDlgItem(IDC_UNIT_HEADING, &m_lblUnitHeading);
    SubclassDlgItem(IDC_HINT, &m_lblHint);
    SubclassDlgItem(IDC_RECEIVING_PATH, &m_lblReceivingPath);
    for (CLabelCtrl* label : {&m_lblFileHeading, &m_lblUnitHeading, &m_lblHint, &m_lblReceivingPath}) {
        label->SetFontBold(true);
    }
    m_lblReceivingPath.SetTextColor(kBlue);
    SetDlgItemText(IDC_RECEIVING_PATH, "/");

    m_pUnitTree = MakeTree(IDC_UNIT_TREE, IDC_TREE_PLACE);
    m_pFileTree = MakeTree(IDC_FILE_TREE, IDC_FILE_TREE_PLACE);
    connect(m_pUnitTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClickTree(item); });
    m_pUnitTree->viewport()->installEventFilter(this);
    ui::OnMessage(this, CEditSearch::kChoiceMessage, [this](ui::WPARAM, ui::LPARAM lParam) -> ui::LRESULT {
        const std::string id = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        if (!id.empty()) {
            SelectReceivingUnit(id);
        }
        return 0;
    });

    LoadLocalUnits();
    SetTimer(kTimerId, kTimerPeriodMs);
    return true;
}

bool CDlgImportReport::eventFilter(QObject* watched, QEvent* event) {
    // A click on the receiving tree beside every item chooses no unit.
    if (m_pUnitTree != nullptr && watched == m_pUnitTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (m_pUnitTree->itemAt(press->position().toPoint()) == nullptr) {
            OnClickTree(nullptr);
        }
    }
    return CSkinDialog::eventFilter(watched, event);
}

void CDlgImportReport::LoadLocalUnits() {
    m_pUnitTree->clear();
    m_pReceivingItem = nullptr;
    admin::NodeItems units;
    if (CDataAccess* db = m_app.m_pDataAccess) {
        // The units are found among every row of AD01, tens of thousands in an organisation's database: the
        // statement runs and the items are made on a worker with the program's database lent to it.
        const admin::NodeIcons& icons = admin::TreeNodeIcons();
        std::string error;
        {
            LongWork work(kReadingUnits);
            work.ShowAfter(kUnitsWindowDelay);
            units = work.OnDatabase(*db, [&icons, &error](ui::WorkMonitor&, CDataAccess& lent) {
                auto outline = OrgNodeLoader::LoadUnitOutline(lent);
                error = outline ? std::string() : lent.m_strError;
                return MakeItems(std::move(outline).value_or(std::vector<std::unique_ptr<OrgNode>>{}), icons);
            });
        }
        if (!error.empty()) {
            TellFailure({orgwidgets::kRecordsUnread, error});
        }
    }
    m_arrLocalUnits = admin::FillNodeTree(*m_pUnitTree, std::move(units));
}

void CDlgImportReport::OnTimer(int id) {
    // While the file is read or imported the runner holds the buttons disabled; the timer keeps off them.
    if (id == kTimerId && !LongWork::IsRunning()) {
        EnableDlgItem(IDC_RUN, m_pFileTree->topLevelItemCount() > 0);
    }
}

std::string CDlgImportReport::ReceivingPath() const {
    return m_lblReceivingPath.GetText();
}

void CDlgImportReport::SetReceivingItem(QTreeWidgetItem* item) {
    m_pReceivingItem = item;
    if (item == nullptr) {
        m_pUnitTree->clearSelection();
        m_pUnitTree->setCurrentItem(nullptr);
        SetDlgItemText(IDC_RECEIVING_PATH, "/");
        return;
    }
    admin::ExpandAncestors(item);
    m_pUnitTree->setCurrentItem(item);
    m_pUnitTree->scrollToItem(item);
    SetDlgItemText(IDC_RECEIVING_PATH, "/" + admin::ItemPath(item));
}

void CDlgImportReport::SelectReceivingUnit(const std::string& unitId) {
    if (unitId.empty()) {
        SetReceivingItem(nullptr);
        return;
    }
    for (const auto& unit : m_arrLocalUnits) {
        if (unit->ID == unitId && unit->item != nullptr) {
            SetReceivingItem(unit->item);
            return;
        }
    }
}

void CDlgImportReport::OnClickTree(QTreeWidgetItem* item) {
    SetReceivingItem(item);
}

void CDlgImportReport::OnSelectRoot() {
    SetReceivingItem(nullptr);
}

void CDlgImportReport::OnBrowse() {
    if (const std::optional<std::string> path =
            admin::ChooseDataFile(this, false, "请选择上报电子档案文件", kFilter, ".vrx")) {
        ShowFile(*path);
    }
}

void CDlgImportReport::ShowFile(const std::string& path) {
    m_strPath = path;
    SetDlgItemText(IDC_FILE_PATH, m_strPath);
    m_pFileTree->clear();
    m_arrFileNodes.clear();
    admin::NodeItems items;
    std::string message;
    bool read = false;
    // The root is taken from the file's own order, before the tree arranges the nodes.
    std::string rootId;
    bool hasRoot = false;
    const admin::NodeIcons& icons = admin::TreeNodeIcons();
    ReadFile([&] {
        std::vector<std::unique_ptr<OrgNode>> nodes;
        read = m_readNodes(m_strPath, nodes, message);
        if (!read) {
            return;
        }
        const OrgNode* root = admin::FindFileRoot(nodes);
        rootId = root != nullptr ? root->ID : std::string();
        hasRoot = root != nullptr;
        items = MakeItems(std::move(nodes), icons);
    });
    if (!read) {
        ui::MessageBox(message, "提示", ui::MB_ICONERROR);
        return;
    }
    m_arrFileNodes = admin::FillNodeTree(*m_pFileTree, std::move(items));
    m_pFileTree->expandToDepth(0);
    if (!hasRoot) {
        ui::MessageBox("上报的数据格式有问题，没有找到根目录！", "提示", ui::MB_ICONERROR);
        return;
    }
    const std::optional<std::string> earlier =
        m_app.m_pDataAccess != nullptr ? admin::EarlierReceivingUnit(*m_app.m_pDataAccess, rootId) : std::nullopt;
    if (!earlier) {
        m_lblHint.SetTextColor(kRed);
        SetDlgItemText(IDC_HINT, "提示：文件是第一次上报，请选择接收单位！");
        return;
    }
    SelectReceivingUnit(*earlier);
    if (!earlier->empty() && m_pReceivingItem == nullptr) {
        // The unit it went to last time is no longer here: the clerk chooses, rather than reading "/".
        m_lblHint.SetTextColor(kRed);
        SetDlgItemText(IDC_HINT, "提示：上次的接收单位已不存在，请选择接收单位！");
        return;
    }
    m_lblHint.SetTextColor(kBlue);
    // Last time the file's units went to the top of the tree, which the clerk knows as "根目录".
    SetDlgItemText(IDC_HINT, "提示：智能找到接收单位 - " +
                                 (m_pReceivingItem != nullptr ? ReceivingPath() : std::string(kRootName)));
}

void CDlgImportReport::ReadFile(const std::function<void()>& read) {
    // Each reading deciphers the whole file into a private copy and checks it: seconds for a large file.
    // It opens a database of its own, so it runs on a worker while the window keeps painting.
    LongWork work(kReading);
    work.Disable(&m_btnRun).Disable(&m_btnBrowse).Disable(&m_btnRoot).Disable(&m_btnCancel);
    work.OnWorker([&read](ui::WorkMonitor&) { read(); });
}

void CDlgImportReport::OnImport() {
    const OrgNode* receiving = NodeOfItem(m_pReceivingItem);
    const std::string receivingId = receiving != nullptr ? receiving->ID : std::string();
    if (m_pReceivingItem != nullptr) {
        // The receiving unit must not lie inside the file's own tree.
        std::vector<std::string> chain;
        for (QTreeWidgetItem* item = m_pReceivingItem; item != nullptr; item = item->parent()) {
            if (const OrgNode* node = NodeOfItem(item)) {
                chain.insert(chain.begin(), node->ID);
            }
        }
        std::optional<int> inFile;
        ReadFile([&] { inFile = m_countIds(m_strPath, chain); });
        if (!inFile) {
            return;
        }
        if (*inFile >= 1) {
            ui::MessageBox("不能选择目标单位: " + ReceivingPath() + "，请选择父一级单位重试！", "提示",
                           ui::MB_ICONERROR);
            return;
        }
    }
    // No receiving unit: the file's units go to the top of the tree, its root folder ("选根目录").
    const std::string target = m_pReceivingItem != nullptr ? ReceivingPath() : std::string(kRootName);
    if (ui::MessageBox("确认是否导入到\"" + target + "\"吗？", "请确认",
                       ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) != ui::IDYES) {
        return;
    }
    const admin::TreeIdCardLookup lookup(m_windows.TreePanel());
    std::string leftOut;
    const std::string error = admin::RunDataWork(
        "正在导入上报数据，请稍候...", m_app.m_adoDatabase, m_progress,
        {&m_btnRun, &m_btnBrowse, &m_btnRoot, &m_btnCancel}, [&](const admin::ProgressCallback& progress) {
            return admin::ImportDataFile(m_app.m_adoDatabase, admin::ImportMode::Report, m_strPath, receivingId,
                                         &lookup, progress, &leftOut);
        });
    if (!error.empty()) {
        TellFailure({"导入上报数据失败！", error, m_strPath});
    } else if (!leftOut.empty()) {
        // The rest is stored; the rows the database refused are named, so no success is claimed for them.
        admin::RebuildTreeAfterImport(m_windows);
        TellFailureAsWarning({"导入上报数据部分失败！\r\n以下数据未能导入：", leftOut});
    } else {
        admin::RebuildTreeAfterImport(m_windows);
        ui::MessageBox("导入上报数据成功！", "提示", ui::MB_ICONINFORMATION);
    }
    EndDialog(ui::IDOK);
}

void CDlgImportReport::OnDestroy() {
    CSkinDialog::OnDestroy();
    m_arrLocalUnits.clear();
    m_arrFileNodes.clear();
}
