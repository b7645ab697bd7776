#include "app/org/CDlgBatchDelete.h"

#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "app/org/CDlgMenu.h"
#include "org/persons/JuniorGrades.h"
#include "org/persons/NodeStatements.h"

namespace {

constexpr int kDelete = 1034;
constexpr int kAll = 1140;
constexpr int kInvert = 1142;
constexpr int kRange = 1145;
constexpr int kIdColumn = 9;

} // namespace

CDlgBatchDelete::CDlgBatchDelete(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_BATCH_DELETE, parent), m_app(app) {
    RegisterPersonTemplates();
    m_strCaption = "批量删除数据(副科以下)...";
}

CDlgBatchDelete::~CDlgBatchDelete() = default;

bool CDlgBatchDelete::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(kDelete, &m_btnDelete);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kAll, &m_btnAll);
    SubclassDlgItem(kInvert, &m_btnInvert);
    SubclassDlgItem(kRange, &m_btnRange);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES);
    const std::pair<const char*, int> columns[] = {{"", 22},         {"序号", 40}, {"单位", 240}, {"姓名", 75},
                                                   {"职级", 90},     {"年龄", 40}, {"学历", 85},  {"政治面貌", 80},
                                                   {"在职情况", 70}, {"", 0}};
    int c = 0;
    for (const auto& [heading, width] : columns) {
        m_list.InsertColumn(c, heading, c == 0 || c == 2 || c == kIdColumn ? ui::LVCFMT_LEFT : ui::LVCFMT_CENTER,
                            width);
        ++c;
    }
    if (const CDlgMenu* tree = m_app.m_pDlgMenu) {
        for (const auto& node : tree->m_arrNodes) {
            if (!persons::IsBelowDeputySection(*node)) {
                continue;
            }
            const int row = m_list.GetItemCount();
            m_list.InsertItem(row, "");
            m_list.SetItemText(row, 1, std::to_string(row + 1));
            m_list.SetItemText(row, 2, node->DW);
            m_list.SetItemText(row, 3, node->MC);
            m_list.SetItemText(row, 4, node->ZJ);
            m_list.SetItemText(row, 5, std::to_string(node->age));
            m_list.SetItemText(row, 6, node->XL);
            m_list.SetItemText(row, 7, node->ZZMM);
            m_list.SetItemText(row, 8, node->ZT);
            m_list.SetItemText(row, kIdColumn, node->ID);
            m_list.SetCheck(row, true);
        }
    }
    // After the rows: the header then looks the list over once, not once for every row checked (tens of thousands
    // of persons below the grades in an organisation's database).
    m_list.InitCheckHeader();
    OnCommandId(kDelete, [this] { OnDelete(); });
    OnCommandId(kAll, [this] {
        std::vector<bool> checks = Checks();
        persons::ToggleAllChecks(checks);
        SetChecks(checks);
    });
    OnCommandId(kInvert, [this] {
        std::vector<bool> checks = Checks();
        persons::InvertChecks(checks);
        SetChecks(checks);
    });
    OnCommandId(kRange, [this] {
        std::vector<bool> checks = Checks();
        persons::CheckContinuousRange(checks);
        SetChecks(checks);
    });
    connect(&m_list, &QTreeWidget::itemClicked, this, [this] { OnListClick(); });
    UpdateDeleteCaption();
    return true;
}

std::vector<bool> CDlgBatchDelete::Checks() const {
    std::vector<bool> checks;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        checks.push_back(m_list.GetCheck(r));
    }
    return checks;
}

void CDlgBatchDelete::SetChecks(const std::vector<bool>& checks) {
    for (std::size_t r = 0; r < checks.size(); ++r) {
        m_list.SetCheck(static_cast<int>(r), checks[r]);
    }
    UpdateDeleteCaption();
}

void CDlgBatchDelete::UpdateDeleteCaption() {
    const std::vector<bool> checks = Checks();
    SetDlgItemText(kDelete,
                   persons::DeleteButtonCaption(static_cast<int>(std::count(checks.begin(), checks.end(), true))));
}

void CDlgBatchDelete::OnListClick() {
    // The box changes its state only after the click; the caption follows shortly.
    SetTimer(kTimerCaption, 100);
    const int row = m_list.GetNextSelectedItem(-1);
    if (m_app.m_pDlgMenu != nullptr) {
        m_app.m_pDlgMenu->SelectNodeById(row >= 0 ? m_list.GetItemString(row, kIdColumn) : std::string());
    }
}

void CDlgBatchDelete::OnTimer(int id) {
    if (id == kTimerCaption) {
        KillTimer(kTimerCaption);
        UpdateDeleteCaption();
    }
}

void CDlgBatchDelete::OnDelete() {
    const std::vector<bool> checks = Checks();
    const int checked = static_cast<int>(std::count(checks.begin(), checks.end(), true));
    if (checked == 0) {
        ui::MessageBox(kNoneChecked, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    if (ui::MessageBox(persons::BatchDeleteQuestion(checked), "请确认",
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return;
    }
    std::vector<std::string> ids;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        if (checks[static_cast<std::size_t>(r)]) {
            ids.push_back(m_list.GetItemString(r, kIdColumn));
        }
    }
    if (m_app.m_pDataAccess == nullptr ||
        !ExecuteBatchBehindWindow(*m_app.m_pDataAccess, persons::DeleteNodeStatements(ids), kDeleting)) {
        ui::MessageBox(m_app.m_pDataAccess != nullptr ? m_app.m_pDataAccess->m_strError : "", "提示",
                       ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    for (int r = m_list.GetItemCount() - 1; r >= 0; --r) {
        if (checks[static_cast<std::size_t>(r)]) {
            m_list.DeleteItem(r);
        }
    }
    m_bChanged = 1;
    UpdateDeleteCaption();
}
