/*
 * Lists the persons whose record in the tree panel carries a warning level, and passes a clicked
 * one on to the window services. FillList reads the panel's records afresh when the dialog opens
 * and at a change of the level combo, so the rows are a snapshot and do not follow later changes
 * of the tree. The node id travels from FillList to OnListClick in a last column of zero width.
 */
#include "app/org/CDlgRunWarning.h"

#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "platform/gdi/ResourceModule.h"

#include <QComboBox>

namespace {

constexpr int kLevelCombo = 1054;
constexpr int kTreeImages = 130;
constexpr int kIdColumn = 5;

} // namespace

CDlgRunWarning::CDlgRunWarning(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_RUN_WARNING, parent), m_app(app), m_windows(windows) {
    RegisterPersonTemplates();
    m_strCaption = "运行预警";
}

CDlgRunWarning::~CDlgRunWarning() = default;

bool CDlgRunWarning::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    auto* combo = GetDlgItemAs<QComboBox>(kLevelCombo);
    if (combo != nullptr) {
        for (const char* entry : {"所有预警", "一级黄色预警", "二级橙色预警", "三级红色预警"}) {
            combo->addItem(QString::fromUtf8(entry));
        }
        // The combo's index is the level itself, so the four entries must stay in this order. The
        // index is set before the signal is connected; otherwise it could call FillList while the
        // list has no columns yet.
        combo->setCurrentIndex(m_nLevel >= 0 && m_nLevel <= 3 ? m_nLevel : 0);
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            m_nLevel = index;
            FillList();
        });
    }
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_list.SetRowHeight(22);
    if (m_app.m_fontDialog) {
        m_list.setFont(m_app.m_fontDialog->QtFont());
    }
    m_list.SetSmallImageList(gdi::LoadBitmap(kTreeImages), 16, gdi::kMagenta);
    m_list.InsertColumn(0, "序号", ui::LVCFMT_LEFT, 50);
    m_list.InsertColumn(1, "姓名", ui::LVCFMT_CENTER, 60);
    m_list.InsertColumn(2, "单位", ui::LVCFMT_LEFT, 170);
    m_list.InsertColumn(3, "职务", ui::LVCFMT_LEFT, 130);
    m_list.InsertColumn(4, "预警原因", ui::LVCFMT_LEFT, 370);
    m_list.InsertColumn(kIdColumn, "ID", ui::LVCFMT_LEFT, 0);
    connect(&m_list, &QAbstractItemView::clicked, this, [this] { OnListClick(); });
    FillList();
    return true;
}

void CDlgRunWarning::FillList() {
    const CDlgMenu* tree = m_windows.TreePanel();
    if (tree == nullptr) {
        m_list.DeleteAllItems();
        return;
    }
    // Every person of the organisation may be warned.
    orgwidgets::FillList(m_list, [tree, level = m_nLevel] {
        std::vector<ui::ListRow> rows;
        for (const auto& node : tree->m_arrNodes) {
            // Level 0 takes any node with a positive level, another level takes exact matches: 2
            // lists the orange persons and leaves out the red ones.
            const bool listed = level == 0 ? node->warningLevel > 0 : node->warningLevel == level;
            if (!listed || !node->IsPerson()) {
                continue;
            }
            // Numbered by the rows kept so far, so skipped nodes leave no gaps.
            ui::ListRow row =
                ui::ListRow::Of({std::to_string(rows.size() + 1), node->MC, node->DW, node->ZW, node->warningText});
            row.SetText(kIdColumn, node->ID);
            // Levels 1, 2 and 3 take images 8, 9 and 10 of the strip.
            row.image = node->warningLevel + 7;
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

void CDlgRunWarning::OnListClick() {
    const int row = m_list.GetFirstSelectedRow();
    if (row >= 0) {
        m_windows.SelectNodeById(m_list.GetItemText(row, kIdColumn));
    }
}
