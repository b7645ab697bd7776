#pragma once

#include "app/work/LongWork.h"
#include "common/widgets/CGridListCtrl.h"
#include "org/statistics/StatScope.h"
#include "org/statistics/SummaryTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/core/WorkMonitor.h"

#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CDataAccess;
class CDlgStatistics;
class CVELMApp;
class WindowServices;

// One page of the classified statistics: a summary list on the left and a details list on the right,
// white, framed, stretched with the page. The host sets its owner before the window is created and
// calls Refresh whenever it shows the page again.
class CStatPage : public ui::Dialog {
public:
    static constexpr gdi::COLORREF kFrameColour = gdi::RGB(225, 229, 235);

    CStatPage(int templateId, QWidget* parent = nullptr);
    ~CStatPage() override;

    static constexpr const char* kComputingText = "正在统计，请稍候...";
    static constexpr const char* kReadFailed = "读取统计数据失败！";
    // A page computed at once shows no wait window.
    static constexpr std::chrono::milliseconds kShowWaitAfter{200};

    virtual void Refresh() = 0;
    // Refresh through the runner of long work: what the host and the page's own selectors call.
    void RefreshInWork();
    // Runs the page's computing through the runner of long work: the lists are filled on the window thread
    // (the rows appended tick it), the statements are read on a worker (Read), its wait window shows when it
    // takes long, and input is held off meanwhile, so that nothing starts the page's computing inside itself.
    // Called inside a computing, the work joins it.
    void RunComputing(const std::function<void()>& work);

    CDlgStatistics* m_pOwner = nullptr;
    CGridListCtrl m_listDetail;
    CGridListCtrl m_listSummary;

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;
    void OnSize(int type, int cx, int cy) override;

    CVELMApp& App() const;
    // The main window around the statistics; null for a page without its dialog.
    WindowServices* Windows() const;
    stats::StatScope Scope() const;
    // The page's statements on the program's database: their cost grows with the organisation, so they run on
    // a worker with the connection lent to it while the window thread keeps the wait window going. The reading
    // touches no widget: what it needs of the page (the scope, the selected row) is taken before.
    template <class Reading>
    auto Read(Reading&& reading) -> std::invoke_result_t<Reading&, CDataAccess&> {
        LongWork work(kComputingText);
        work.ShowAfter(kShowWaitAfter);
        return work.OnDatabase(Database(), [&reading](ui::WorkMonitor&, CDataAccess& db) { return reading(db); });
    }
    // Shows the error of a failed statement.
    static void ReportError(const std::string& error);
    // Styles, row height and font of a list, then its columns (heading, format, width).
    void SetUpList(CGridListCtrl& list, const std::vector<std::tuple<const char*, int, int>>& columns);
    // Selects the row alone and shows it.
    static void SelectOnly(CGridListCtrl& list, int row);
    // Appends a row of texts from column 1 on; a computing ticks here.
    int AppendRow(CGridListCtrl& list, const std::vector<std::string>& cells);
    // The details: read on a worker, where their rows are made too (the number in column 1, then the cells the
    // function gives for each record), and handed to the details list at once, for a details list holds up to
    // every person of the organisation. The error of a failed statement is shown.
    using DetailCells = std::function<std::vector<std::string>(const stats::TextRow&)>;
    template <class Reading>
    void ShowDetail(Reading&& reading, const DetailCells& cells) {
        std::string error;
        std::vector<ui::ListRow> rows = Read([&](CDataAccess& db) {
            const stats::QueryRows read = reading(db);
            error = read.error;
            return NumberedRows(read, cells);
        });
        m_listDetail.SetRows(std::move(rows));
        ReportError(error);
    }
    static std::vector<ui::ListRow> NumberedRows(const stats::QueryRows& read, const DetailCells& cells);
    // Hands the id to the tree panel, which selects the person.
    void SelectPerson(const std::string& id);
    // A click on a summary row fills the details; a click on a details row selects its person, whose id
    // stands in the given column.
    void ConnectLists(std::function<void()> fillDetail, int personIdColumn);
    // The summary rows with their numbers, and the "合计" row when there is one.
    void FillSummary(const stats::Summary& summary, bool withShare);

private:
    CDataAccess& Database() const;

    ui::WorkMonitor* m_pComputing = nullptr;
};
