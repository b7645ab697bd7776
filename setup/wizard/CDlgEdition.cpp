/*
 * Shows the editions of setup::EditionTable in a grid and reports the one selected. OnInitDialog
 * fills the rows and selects the starting one; the two getters then read the choice back from the
 * cell texts of the selected row, so the column order set up there and the column numbers used in
 * the getters must agree.
 */
#include "setup/wizard/CDlgEdition.h"

#include "platform/gdi/SysColour.h"
#include "setup/EditionTable.h"
#include "setup/wizard/WizardTemplates.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace {

constexpr int kRowHeight = 22;
constexpr int kFontHeight = 12;

} // namespace

void CEditionList::mousePressEvent(QMouseEvent* event) {
    // The base class never sees a right click, so it cannot change the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    CGridListCtrl::mousePressEvent(event);
}

CDlgEdition::CDlgEdition(int selectedIndex, QWidget* parent)
    : CWizardPage(IDD_DLG_EDITION, parent), m_iSelect(selectedIndex) {
    RegisterSetupTemplates();
}

CDlgEdition::~CDlgEdition() = default;

bool CDlgEdition::OnInitDialog() {
    SubclassDlgItem(IDC_EDITION_LIST, &m_list);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setFont(gdi::Font("宋体", kFontHeight).QtFont());
    m_list.SetRowHeight(kRowHeight);
    // Column 0 has no width and its cells stay empty; the visible texts start at column 1.
    m_list.InsertColumn(0, "", ui::LVCFMT_CENTER, 0);
    m_list.InsertColumn(1, "序号", ui::LVCFMT_CENTER, 45);
    m_list.InsertColumn(2, "版本类型", ui::LVCFMT_LEFT, 280);
    m_list.InsertColumn(3, "版本号", ui::LVCFMT_CENTER, 100);
    for (const setup::Edition& edition : setup::EditionTable()) {
        // Inserting at the current count appends, so the rows keep the table's order.
        const int row = m_list.InsertItem(m_list.GetItemCount(), "");
        m_list.SetItemText(row, 1, std::to_string(edition.index));
        m_list.SetItemText(row, 2, edition.name);
        m_list.SetItemText(row, 3, setup::kEditionVersion);
    }
    // A stored edition beyond the table selects the first row.
    const int row = m_iSelect >= 0 && m_iSelect < m_list.GetItemCount() ? m_iSelect : 0;
    m_list.SelectRow(row);
    m_list.EnsureVisible(row, false);
    return true;
}

void CDlgEdition::OnPaint(gdi::Dc& dc) {
    const gdi::Rect list = GetControlRect(&m_list);
    const gdi::COLORREF shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
    // The frame is drawn one pixel outside the list on each side, where the control does not cover
    // it.
    dc.Draw3dRect(gdi::Rect{list.left - 1, list.top - 1, list.right + 1, list.bottom + 1}, shadow, shadow);
}

int CDlgEdition::GetSelectedEdition() const {
    const int row = m_list.GetFirstSelectedRow();
    // Gives the number shown in column 1, not the row's position; 0 means that no row is selected.
    return row < 0 ? 0 : std::atoi(m_list.GetCellText(row, 1).c_str());
}

std::string CDlgEdition::GetSelectedEditionName() const {
    const int row = m_list.GetFirstSelectedRow();
    return row < 0 ? std::string() : setup::ShortEditionName(m_list.GetCellText(row, 2));
}
