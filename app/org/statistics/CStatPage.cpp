/*
 * Supplies what the statistics pages have in common: their two lists, the access to the program
 * through the owner, and the running of slow work. RunComputing wraps a whole refresh and keeps
 * its monitor in m_pComputing, which AppendRow ticks and nested calls use to join the running
 * work. Summary rows are appended one at a time on the window thread, whereas detail rows are
 * prepared in bulk by NumberedRows. Without an owner a page still works, on theApp and all units,
 * but cannot select a person in the tree.
 */
#include "app/org/statistics/CStatPage.h"
#include "app/dialogs/FailureTeller.h"

#include "app/org/statistics/CDlgStatistics.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"

#include <QPalette>

// The dialog registers the templates too; repeating it here lets a page be created without that
// dialog.
CStatPage::CStatPage(int templateId, QWidget* parent) : ui::Dialog(templateId, parent) {
    RegisterStatisticsTemplates();
}

CStatPage::~CStatPage() = default;

bool CStatPage::OnInitDialog() {
    SubclassDlgItem(IDC_STAT_DETAIL, &m_listDetail);
    SubclassDlgItem(IDC_STAT_SUMMARY, &m_listSummary);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    return true;
}

void CStatPage::RefreshInWork() {
    RunComputing([this] { Refresh(); });
}

// A non-null m_pComputing means a computing is already under way, so the work runs directly inside
// it. Changing the state box, for example, starts a new one, while a refresh during page creation
// joins the existing one.
void CStatPage::RunComputing(const std::function<void()>& work) {
    if (m_pComputing != nullptr) {
        work();
        return;
    }
    LongWork longWork(kComputingText);
    longWork.ShowAfter(kShowWaitAfter);
    longWork.InSlices([&](ui::WorkMonitor& monitor) {
        // The destructor clears the pointer even when the work throws. Otherwise it would dangle,
        // and later calls would take the nested path with a monitor that no longer exists.
        struct Computing {
            ui::WorkMonitor*& slot;
            ~Computing() { slot = nullptr; }
        } computing{m_pComputing};
        m_pComputing = &monitor;
        work();
    });
}

CVELMApp& CStatPage::App() const {
    return m_pOwner != nullptr ? m_pOwner->App() : theApp;
}

WindowServices* CStatPage::Windows() const {
    return m_pOwner != nullptr ? &m_pOwner->Windows() : nullptr;
}

CDataAccess& CStatPage::Database() const {
    return *App().m_pDataAccess;
}

stats::StatScope CStatPage::Scope() const {
    return m_pOwner != nullptr ? m_pOwner->BuildIdFilter() : stats::StatScope::All();
}

void CStatPage::ReportError(const std::string& error) {
    if (!error.empty()) {
        TellFailure({kReadFailed, error});
    }
}

void CStatPage::SetUpList(CGridListCtrl& list, const std::vector<std::tuple<const char*, int, int>>& columns) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    list.SetRowHeight(22);
    if (App().m_fontDialog) {
        list.setFont(App().m_fontDialog->QtFont());
    }
    int index = 0;
    for (const auto& [heading, format, width] : columns) {
        list.InsertColumn(index++, heading, format, width);
    }
}

// An out-of-range row, such as row 0 of an empty list, leaves nothing selected.
void CStatPage::SelectOnly(CGridListCtrl& list, int row) {
    list.clearSelection();
    if (row >= 0 && row < list.GetItemCount()) {
        list.SelectRow(row);
    }
}

int CStatPage::AppendRow(CGridListCtrl& list, const std::vector<std::string>& cells) {
    if (m_pComputing != nullptr) {
        m_pComputing->Tick();
    }
    // Column 0 stays empty and cell i goes to column i + 1, so the third cell is read back from
    // column 3.
    const int row = list.InsertItem(list.GetItemCount(), "");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        list.SetItemText(row, static_cast<int>(i) + 1, cells[i]);
    }
    return row;
}

// Runs on the worker from ShowDetail, so it must not touch a widget; being static keeps the page's
// lists out of reach. The number comes from the rows built so far: the first record gets 1.
std::vector<ui::ListRow> CStatPage::NumberedRows(const stats::QueryRows& read, const DetailCells& cells) {
    std::vector<ui::ListRow> rows;
    rows.reserve(read.rows.size());
    for (const stats::TextRow& record : read.rows) {
        std::vector<std::string> texts{"", std::to_string(rows.size() + 1)};
        for (std::string& cell : cells(record)) {
            texts.push_back(std::move(cell));
        }
        rows.push_back(ui::ListRow::Of(texts));
    }
    return rows;
}

void CStatPage::SelectPerson(const std::string& id) {
    if (!id.empty() && Windows() != nullptr) {
        Windows()->SelectNodeById(id);
    }
}

void CStatPage::ConnectLists(std::function<void()> fillDetail, int personIdColumn) {
    connect(&m_listSummary, &QAbstractItemView::clicked, this,
            [this, fill = std::move(fillDetail)] { RunComputing(fill); });
    connect(&m_listDetail, &QAbstractItemView::clicked, this, [this, personIdColumn] {
        // Reads the selected row rather than the clicked index, so a click that leaves no
        // selection does nothing.
        const int row = m_listDetail.GetFirstSelectedRow();
        if (row >= 0) {
            SelectPerson(m_listDetail.GetItemText(row, personIdColumn));
        }
    });
}

void CStatPage::FillSummary(const stats::Summary& summary, bool withShare) {
    m_listSummary.DeleteAllItems();
    for (const stats::SummaryRow& row : summary.rows) {
        // The list was emptied above, so its item count plus one numbers the rows from 1.
        std::vector<std::string> cells{std::to_string(m_listSummary.GetItemCount() + 1), row.label,
                                       std::to_string(row.count)};
        if (withShare) {
            cells.push_back(row.share);
        }
        AppendRow(m_listSummary, cells);
    }
    if (summary.totalRow) {
        // The total takes an empty number cell to keep its label and count in the same columns as
        // the other rows.
        std::vector<std::string> cells{"", stats::kTotalCaption, std::to_string(summary.total)};
        if (withShare) {
            cells.push_back("100%");
        }
        AppendRow(m_listSummary, cells);
    }
}

void CStatPage::OnPaint(gdi::Dc& dc) {
    dc.FillSolidRect(GetClientRect(), gdi::RGB(255, 255, 255));
    for (const CGridListCtrl* list : {&m_listSummary, &m_listDetail}) {
        // A list becomes a child of the page when OnInitDialog attaches it; until then it has no
        // place here to frame.
        if (list->parentWidget() == this) {
            gdi::Rect r = GetControlRect(list);
            // Growing the rectangle by one pixel draws the frame just outside the list, where the
            // list does not cover it.
            r.InflateRect(1, 1);
            dc.FrameRect(r, gdi::Brush::Solid(kFrameColour));
        }
    }
}

// Sizes can arrive before both lists are attached, and are then ignored. The summary list keeps
// its width and stretches downwards; the details list stretches both ways.
void CStatPage::OnSize(int, int cx, int cy) {
    if (m_listSummary.parentWidget() != this || m_listDetail.parentWidget() != this) {
        return;
    }
    const gdi::Rect s = GetControlRect(&m_listSummary);
    // One pixel is left for the frame: with cy 400 and top 30 the height is 369, ending at 399. A
    // page smaller than that gives 0, not a negative height.
    m_listSummary.setGeometry(s.left, s.top, s.Width(), std::max(0, cy - 1 - s.top));
    const gdi::Rect d = GetControlRect(&m_listDetail);
    m_listDetail.setGeometry(d.left, d.top, std::max(0, cx - 1 - d.left), std::max(0, cy - 1 - d.top));
}
