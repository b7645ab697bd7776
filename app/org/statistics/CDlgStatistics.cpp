/*
 * Hosts the statistics pages and decides which one is visible. A click in the kind list arrives as
 * a notification, and OnKindClick hides the pages, then refreshes an existing one or builds it on
 * first use. The pages share the unit filter held here and read it back through BuildIdFilter
 * whenever they compute. Choosing another unit stores its id first and then makes the list notify
 * again, so the order of these two steps matters.
 */
#include "app/org/statistics/CDlgStatistics.h"

#include "app/org/CDlgMenu.h"
#include "app/org/CDlgSelectUnit.h"
#include "app/org/statistics/CDlgStatAge.h"
#include "app/org/statistics/CDlgStatArchiveKind.h"
#include "app/org/statistics/CDlgStatCategory.h"
#include "app/org/statistics/CDlgStatPenalty.h"
#include "app/org/statistics/CDlgStatSubmission.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "org/search/PickerLists.h"

namespace {

constexpr int kListPlace = 1134;
constexpr int kPageArea = 1135;

// The position of a caption is the row number OnKindClick switches on: row 0 is the first
// statistic and row 8, the last, is kExitRow. Inserting a caption shifts every row after it.
constexpr const char* kKindCaptions[] = {"1.按职级统计",         "2.按年龄统计",     "3.按学历统计",
                                         "4.按政治面貌统计",     "5.在职状态统计",   "6.按受处分情况统计",
                                         "7.按档案上交情况统计", "8.按档案分类统计", "0.退出"};

} // namespace

CDlgStatistics::CDlgStatistics(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_STATISTICS, parent), m_app(app), m_windows(windows) {
    RegisterStatisticsTemplates();
    m_strCaption = "分类统计...";
    // The id and name are copied out even when the picker is cancelled; OnChooseUnit looks at the
    // result before using them.
    m_runUnitPicker = [this](std::string& id, std::string& name) {
        CDlgSelectUnit picker(this, m_app);
        const int result = picker.DoModal();
        id = picker.m_strUnitId;
        name = picker.m_strUnitName;
        return result;
    };
}

CDlgStatistics::~CDlgStatistics() = default;

bool CDlgStatistics::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(kUnitBox, &m_editUnit);
    m_editUnit.LoadItems(search::kUnits.statement, search::kUnits.columns, 1, 0);
    m_editUnit.SetDropSize(200, 220);
    SubclassDlgItem(kChooseUnit, &m_btnChoose);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    OnCommandId(kChooseUnit, [this] { OnChooseUnit(); });
    // The text arrives as a raw pointer packed into the message parameter. It is copied into a
    // string here, and zero becomes an empty id, which means all units.
    ui::OnMessage(this, CEditSearch::kChoiceMessage, [this](ui::WPARAM id, ui::LPARAM text) {
        OnUnitPicked(static_cast<int>(id), text != 0 ? std::string(reinterpret_cast<const char*>(text)) : "");
        return 0;
    });
    ui::OnMessage(this, ui::WM_NOTIFY, [this](ui::WPARAM id, ui::LPARAM data) {
        if (static_cast<int>(id) == kKindList && data != 0) {
            const auto* notify = reinterpret_cast<const BtnListNotify*>(data);
            if (notify->hdr.code == ui::NM_CLICK) {
                OnKindClick(notify->nRow);
            }
        }
        return 0;
    });
    if (QWidget* place = GetDlgItem(kListPlace)) {
        m_list.Create(GetControlRect(place), this, kKindList);
        for (const char* caption : kKindCaptions) {
            m_list.AddItem(caption);
        }
        // A start page outside 0 to 7 falls back to the first row, so kExitRow cannot be
        // preselected.
        m_list.SetCurSel(m_nStartPage >= 0 && m_nStartPage < kPageCount ? m_nStartPage : 0);
        m_list.show();
    }
    return true;
}

// An empty id and an empty subtree are different answers: no chosen unit gives a scope of
// everything, while a chosen unit without a tree panel gives a scope with no ids.
stats::StatScope CDlgStatistics::BuildIdFilter() const {
    if (m_strFilterUnitId.empty()) {
        return stats::StatScope::All();
    }
    std::vector<std::string> ids;
    if (m_windows.TreePanel() != nullptr) {
        m_windows.TreePanel()->CollectIdsUnder(m_strFilterUnitId, ids);
    }
    return stats::StatScope::Of(std::move(ids));
}

// Pages are hidden before the row is examined, so an exit or out-of-range row leaves none showing.
// A slot without a live window is filled with a new page, which also lets a click retry after a
// failed creation.
void CDlgStatistics::OnKindClick(int row) {
    for (auto& page : m_pages) {
        if (page && page->IsWindowCreated()) {
            page->hide();
        }
    }
    if (row == kExitRow) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    if (row < 0 || row >= kPageCount) {
        return;
    }
    auto& page = m_pages[static_cast<std::size_t>(row)];
    if (page && page->IsWindowCreated()) {
        // The unit may have changed while the page was hidden, so it is recomputed before it is
        // shown.
        page->RefreshInWork();
        page->show();
        return;
    }
    // Four rows share one class and differ in its argument: rows 0, 2, 3 and 4 pass 0, 1, 2 and 3.
    switch (row) {
    case 0:
        page = std::make_unique<CDlgStatCategory>(0);
        break;
    case 1:
        page = std::make_unique<CDlgStatAge>();
        break;
    case 2:
        page = std::make_unique<CDlgStatCategory>(1);
        break;
    case 3:
        page = std::make_unique<CDlgStatCategory>(2);
        break;
    case 4:
        page = std::make_unique<CDlgStatCategory>(3);
        break;
    case 5:
        page = std::make_unique<CDlgStatPenalty>();
        break;
    case 6:
        page = std::make_unique<CDlgStatSubmission>();
        break;
    default:
        page = std::make_unique<CDlgStatArchiveKind>();
        break;
    }
    // Must precede Create, because a page without an owner falls back to theApp and to the scope
    // of all units.
    page->m_pOwner = this;
    bool created = false;
    CStatPage& made = *page;
    // Creation and first refresh run as one computing, so any RunComputing call the page makes
    // meanwhile joins it instead of starting another.
    made.RunComputing([&] {
        // The first pages compute while they are made; the others are refreshed after it.
        created = made.Create(this);
        if (!created) {
            return;
        }
        if (QWidget* area = GetDlgItem(kPageArea)) {
            const gdi::Rect r = GetControlRect(area);
            made.setGeometry(r.left, r.top, r.Width(), r.Height());
        }
        // Rows 5, 6 and 7 need this call; for row 6, OnInitDialog fills the year box but computes
        // no counts.
        if (row >= 5) {
            made.Refresh();
        }
    });
    if (created) {
        made.show();
    }
}

void CDlgStatistics::OnUnitPicked(int controlId, const std::string& id) {
    if (controlId != kUnitBox) {
        return;
    }
    m_strFilterUnitId = id;
    m_list.NotifyParent();
}

// Anything but IDOK, including a cancelled picker, removes the filter and returns the statistics
// to all units.
void CDlgStatistics::OnChooseUnit() {
    std::string id;
    std::string name;
    if (m_runUnitPicker && m_runUnitPicker(id, name) == ui::IDOK) {
        // Signals are held back while the name is set, so the edit box does not report it as typed
        // text.
        m_editUnit.blockSignals(true);
        m_editUnit.setText(QString::fromStdString(name));
        m_editUnit.blockSignals(false);
        m_strFilterUnitId = id;
    } else {
        m_editUnit.blockSignals(true);
        m_editUnit.clear();
        m_editUnit.blockSignals(false);
        m_strFilterUnitId.clear();
    }
    m_list.NotifyParent();
}

// Destroys the page windows but keeps the page objects, which m_pages owns until the dialog itself
// is destroyed.
void CDlgStatistics::OnDestroy() {
    CSkinDialog::OnDestroy();
    for (auto& page : m_pages) {
        if (page && page->IsWindowCreated()) {
            page->DestroyWindow();
        }
    }
}
