/*
 * Loads, lays out and paints a scrolling list of search hits, one person's archives or blank
 * forms, and opens the row that is picked. DoSearch fills the rows, and RecalcLayout must follow
 * it, because painting and clicks both rely on the rectangles it gives them. The choice travels
 * through the application's shared m_curArchive: a click or the first search hit writes it, then
 * the owner's openArchive callback gets only a flag. In the other direction, loading reads
 * m_curArchive to highlight the archive or form already chosen there.
 */
#include "app/archive/window/CReportViewZHJS.h"

#include "app/dialogs/FailureTeller.h"

#include "app/controls/CAppFonts.h"
#include "app/controls/DrawHelpers.h"
#include "app/controls/TaggedLine.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "forms/text/DrawTaggedText.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

using archive::ListMode;
using archive::SearchResult;
using gdi::Rect;

namespace {

constexpr gdi::COLORREF kRowLine = 0xEBE5E1;
// "Even" goes by the number shown, which starts at 1: the rows filled are those with index 1, 3,
// 5.
constexpr gdi::COLORREF kEvenRowFill = 0xF0F0F0;
constexpr gdi::COLORREF kSelectedFrame = 0x2C9EF2;
// Added to a row's nLevel to pick its picture in the state strip: level 0 draws picture 7, level 2
// picture 9.
constexpr int kLevelIconBase = 7;
// The two images stand in a column this far from the row's right edge; text keeps clear of it.
constexpr int kImageColumn = 19;
constexpr int kImageGap = 3;
constexpr int kTextIndent = 4;
// Space between two lines of a row: the characters fill their whole height.
constexpr int kLineGap = 3;
constexpr const char* kSearching = "正在进行处理...";
// Most searches answer at once: the wait window shows only for those that take longer.
constexpr std::chrono::milliseconds kSearchWindowDelay{200};

// Empty lines are kept: "a\n\nb" gives three lines, a trailing newline gives a last empty one, and
// an empty text gives one empty line, so the result is never empty.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The lines of a row, one under the other, each as tall as its largest characters and cut with "…" when
// longer than the room, the block centred in the row: nothing is drawn outside the row.
void DrawRowLines(gdi::Dc& dc, const Rect& row, int left, int right, const std::string& text) {
    std::vector<std::string> lines;
    std::vector<int> heights;
    int total = 0;
    for (const std::string& line : SplitLines(text)) {
        lines.push_back(taggedline::Elide(dc, line, right - left));
        heights.push_back(taggedline::Measure(dc, lines.back()).height);
        total += heights.back() + (lines.size() > 1 ? kLineGap : 0);
    }
    int y = row.top + std::max(1, (row.Height() - total) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (y + heights[i] > row.bottom - 1) {
            break; // a line that would cross the row's bottom line is left out
        }
        taggedline::Draw(dc, left, y, right, lines[i]);
        y += heights[i] + kLineGap;
    }
}

} // namespace

CReportViewZHJS::CReportViewZHJS(CVELMApp& app, QWidget* parent) : QWidget(parent), m_app(app) {
    // paintEvent covers the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    m_pVScroll->hide();
    QObject::connect(m_pVScroll, &QScrollBar::valueChanged, this, [this] { update(); });
}

CReportViewZHJS::~CReportViewZHJS() = default;

// Worked out afresh at each call; a search keyword wins over blank form printing. When either
// setting changes, the rows loaded before stay until the next DoSearch.
ListMode CReportViewZHJS::Mode() const {
    if (!m_app.m_strSearchKeyword.empty()) {
        return ListMode::Search;
    }
    return m_app.m_bBlankFormPrint != 0 ? ListMode::BlankForm : ListMode::Person;
}

void CReportViewZHJS::OnInitialUpdate() {
    m_stateImages.Load(130, 16, gdi::RGB(255, 0, 255));
    m_kindImages.Load(283, 16, gdi::RGB(255, 0, 255));
    DoSearch();
    RecalcLayout();
}

// A call made while a load is running only leaves a request and returns, so its caller can't count
// on fresh rows at that moment; the outer call repeats the load until no request is left.
void CReportViewZHJS::DoSearch() {
    if (m_bSearching) {
        // Started again from inside its own slices (a timer): the list is read once more when this run ends.
        m_bSearchPending = true;
        return;
    }
    do {
        m_bSearchPending = false;
        m_bSearching = true;
        const bool openFirst = LoadList();
        m_bSearching = false;
        // m_bSearching is already off here, so a search started by the callback runs in full. With
        // a request pending nothing is opened, as the list is about to be replaced.
        if (openFirst && !m_bSearchPending && m_owner.openArchive) {
            m_owner.openArchive(false);
        }
    } while (m_bSearchPending);
}

// Returns true only for a search with hits, whose first hit the caller must then open. For a
// person or blank forms it merely highlights the current entry, or none (-1) when nothing matches.
bool CReportViewZHJS::LoadList() {
    QElapsedTimer clock;
    clock.start();
    m_arrResults.clear();
    m_strReadFailure.clear();
    m_nSelected = -1;
    const ListMode mode = Mode();
    CArchiveContext& context = m_app.m_curArchive;
    bool openFirst = false;
    if (mode == ListMode::BlankForm) {
        for (const auto* list : {&m_app.m_templateCatalog.m_arrMainVolume, &m_app.m_templateCatalog.m_arrForms}) {
            for (const auto& entry : *list) {
                SearchResult r;
                r.strWJM = entry.strName;
                r.strTID = entry.strId;
                m_arrResults.push_back(std::move(r));
            }
        }
        for (std::size_t i = 0; i < m_arrResults.size(); ++i) {
            // Blank form rows carry no strWID, so they are matched by strWJM; the first match
            // wins.
            if (m_arrResults[i].strWJM == context.m_strWJM) {
                m_nSelected = static_cast<int>(i);
                break;
            }
        }
    } else if (m_app.m_pDataAccess != nullptr) {
        // A search reads the text of every stored archive: on a worker, the window painting meanwhile.
        archive::ResultsRead list;
        {
            LongWork work(kSearching);
            work.ShowAfter(kSearchWindowDelay);
            // The list read ahead is good for one load. The exchange drops it even when the mode
            // is not Person, so that it can't turn up later as an outdated list.
            if (const auto ahead = std::exchange(m_personListAhead, nullptr); ahead && mode == ListMode::Person) {
                list = ahead(work);
            } else {
                // Copied before the work starts, so the worker reads these locals and not the
                // application's fields, which the window's thread may change meanwhile.
                const std::string keyword = m_app.m_strSearchKeyword;
                const std::string personId = m_app.GetCurrentPersonId();
                const bool sqlServer = m_app.m_bSQLServer != 0;
                work.OnDatabase(*m_app.m_pDataAccess, [&](ui::WorkMonitor& monitor, CDataAccess& db) {
                    list.read = archive::LoadResults(db, mode, keyword, personId, sqlServer, list.results, &monitor);
                    // Taken from the connection that did the read, while the work still has hold
                    // of it.
                    list.error = list.read ? std::string() : db.m_strError;
                });
            }
        }
        // Rows that came back are kept even if the read failed, and the selection below treats
        // them like any others.
        m_arrResults = std::move(list.results);
        if (!list.read) {
            // The list says it was not read: no count of 0 stands for archives it could not see.
            m_strReadFailure = FailureText({kListUnread, list.error});
            TellFailure({kListUnread, list.error});
        }
        if (!m_arrResults.empty() && mode == ListMode::Person) {
            for (std::size_t i = 0; i < m_arrResults.size(); ++i) {
                if (m_arrResults[i].strWID == context.m_strWID) {
                    m_nSelected = static_cast<int>(i);
                    break;
                }
            }
        } else if (!m_arrResults.empty()) {
            m_nSelected = 0;
            // The first hit replaces the current archive; a search without hits leaves
            // m_curArchive as it was.
            context.Clear();
            context.m_nKind = m_arrResults[0].nKind;
            context.m_strWID = m_arrResults[0].strWID;
            openFirst = true;
        }
    }
    m_strElapsed = archive::ElapsedText(clock.elapsed());
    return openFirst;
}

int CReportViewZHJS::ScrollPos() const {
    return m_pVScroll->value();
}

// Row rectangles are in list coordinates, not widget ones: with rows 50 high, row 3 spans 150 to
// 200 wherever the list is scrolled. Must run again whenever the rows, the mode or the widget's
// size change.
void CReportViewZHJS::RecalcLayout() {
    m_nRowHeight = Mode() == ListMode::BlankForm ? kBlankFormRowHeight : kRowHeight;
    const int total = static_cast<int>(m_arrResults.size()) * m_nRowHeight;
    const bool scrolls = total > height();
    const int bar = scrolls ? m_pVScroll->sizeHint().width() : 0;
    const int w = width() - bar;
    for (std::size_t i = 0; i < m_arrResults.size(); ++i) {
        const int top = static_cast<int>(i) * m_nRowHeight;
        m_arrResults[i].rcRow = Rect(0, top, w, top + m_nRowHeight);
        m_arrResults[i].rcText = Rect(12, top, w - 15, top + m_nRowHeight);
    }
    m_pVScroll->setVisible(scrolls);
    m_pVScroll->setGeometry(width() - bar, 0, bar, height());
    // Ten rows of 50 in a height of 300 give a range of 0 to 200. Setting the range also pulls the
    // scroll value back inside it, so the position is read only afterwards.
    m_pVScroll->setRange(0, std::max(0, total - height()));
    m_pVScroll->setPageStep(std::max(1, height()));
    m_pVScroll->setSingleStep(m_nRowHeight);
    const Rect visible(0, ScrollPos(), w, ScrollPos() + height());
    // Scrolls only when no part of the selected row is in view. The row then goes to the top, or
    // as near as the range allows: top 450 with a range up to 200 ends at 200.
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_arrResults.size()) &&
        m_arrResults[static_cast<std::size_t>(m_nSelected)].rcRow.Intersected(visible).IsRectEmpty()) {
        m_pVScroll->setValue(m_arrResults[static_cast<std::size_t>(m_nSelected)].rcRow.top);
    }
}

// A failed read takes the place of the count, with its line breaks turned into spaces.
std::string CReportViewZHJS::FormatSummary() const {
    if (!m_strReadFailure.empty()) {
        std::string summary = m_strReadFailure;
        for (std::size_t at; (at = summary.find("\r\n")) != std::string::npos;) {
            summary.replace(at, 2, " ");
        }
        return summary;
    }
    if (Mode() == ListMode::Search) {
        return archive::FormatSearchSummary(m_strElapsed, m_arrResults.size());
    }
    return archive::FormatPersonSummary(m_app.GetCurrentPersonName(), m_arrResults.size());
}

// repaint draws before it returns, where update would wait for the event loop; the new highlight
// is thus on screen before an archive starts to open.
void CReportViewZHJS::RedrawNow() {
    if (isVisible()) {
        repaint();
    }
}

void CReportViewZHJS::paintEvent(QPaintEvent*) {
    // At least 1 by 1, because a QImage without size is null and can't be painted on.
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    const int scroll = ScrollPos();
    m_rcVisible = Rect(0, scroll, w, scroll + h);
    QImage buffer(w, h, QImage::Format_RGB32);
    {
        gdi::Dc dc(&buffer);
        // Lets rows be drawn at their list coordinates: scrolled by 100, a row with top 150 lands
        // at 50.
        dc.SetViewportOrg(0, -scroll);
        dc.FillSolidRect(m_rcVisible, 0xFFFFFF);
        dc.SetBkMode(gdi::TRANSPARENT);
        const ListMode mode = Mode();
        const gdi::Font& bold = m_app.m_fontSmallBold ? *m_app.m_fontSmallBold : CAppFonts::SmallBold();
        const gdi::Font& plain = m_app.m_fontSmall ? *m_app.m_fontSmall : CAppFonts::Small();
        // Rows are ordered from top to bottom, so the first one out of view after a drawn one ends
        // the loop.
        bool drawn = false;
        for (std::size_t i = 0; i < m_arrResults.size(); ++i) {
            const SearchResult& r = m_arrResults[i];
            if (r.rcRow.Intersected(m_rcVisible).IsRectEmpty()) {
                if (drawn) {
                    break;
                }
                continue;
            }
            drawn = true;
            dc.SelectObject(bold);
            if (i % 2 == 1) {
                dc.FillSolidRect(r.rcRow, kEvenRowFill);
            }
            forms::DrawTaggedText(dc, r.rcRow.left + 2, r.rcRow.top, r.rcRow.right, r.rcRow.bottom,
                                  std::to_string(i + 1), 4, 0);
            if (mode != ListMode::BlankForm) {
                m_stateImages.Draw(dc, r.nLevel + kLevelIconBase, r.rcRow.right - kImageColumn, r.rcRow.top + 3);
                m_kindImages.Draw(dc, r.nKind, r.rcRow.right - kImageColumn, r.rcRow.top + 22);
            }
            dc.SelectObject(plain);
            // In a row of width w, rcText ends at w - 15. A blank form's text may run to w - 11;
            // the other modes stop at w - 22, clear of the two images.
            const int textRight = mode == ListMode::BlankForm ? r.rcText.right + kTextIndent
                                                              : std::min(r.rcText.right + kTextIndent,
                                                                         r.rcRow.right - kImageColumn - kImageGap);
            DrawRowLines(dc, r.rcRow, r.rcText.left + kTextIndent, textRight, archive::FormatRowText(r, mode));
            DrawLine(dc, r.rcRow.left, r.rcRow.bottom - 1, r.rcRow.right, r.rcRow.bottom - 1, kRowLine, 1);
            // Drawn last, so the frame lies over the row's fill, text and bottom line.
            if (static_cast<int>(i) == m_nSelected) {
                DrawRectEdges(dc, r.rcRow.left + 1, r.rcRow.top + 1, r.rcRow.right - 1, r.rcRow.bottom - 1,
                              kSelectedFrame, 2, kEdgeAll);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

void CReportViewZHJS::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout();
    update();
}

void CReportViewZHJS::wheelEvent(QWheelEvent* event) {
    // The archive window sends every wheel turn to the form view.
    event->ignore();
}

void CReportViewZHJS::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // Adds the scroll position to reach list coordinates: a click at 30 in a list scrolled by
        // 100 tests 130.
        OnLButtonDown({p.x(), p.y() + ScrollPos()});
    }
    // The list's clicks are its own: passed on, the archive window would take them for its warning mark.
    event->accept();
}

// The save question comes before anything changes, since OpenSelected overwrites m_curArchive,
// which still describes the open archive. A click below the last row does nothing; one on the
// selected row opens it again.
void CReportViewZHJS::OnLButtonDown(gdi::Point point) {
    int hit = -1;
    for (std::size_t i = 0; i < m_arrResults.size(); ++i) {
        if (m_arrResults[i].rcRow.PtInRect(point)) {
            hit = static_cast<int>(i);
            break;
        }
    }
    if (hit < 0) {
        return;
    }
    // A save that failed after the question keeps the open archive and its edits.
    if (m_owner.saveIfModified && !m_owner.saveIfModified()) {
        RedrawNow();
        return;
    }
    m_nSelected = hit;
    RedrawNow();
    OpenSelected();
}

// Needs m_nSelected to be a valid row index. Blank forms are passed on by strWJM with the flag
// true, stored archives by strWID with false.
void CReportViewZHJS::OpenSelected() {
    // A reference into m_arrResults, so its fields are copied before the callback runs: a new
    // search started there would clear the rows.
    const SearchResult& r = m_arrResults[static_cast<std::size_t>(m_nSelected)];
    CArchiveContext& context = m_app.m_curArchive;
    context.Clear();
    context.m_nKind = r.nKind;
    if (Mode() == ListMode::BlankForm) {
        context.m_strWJM = r.strWJM;
        if (m_owner.openArchive) {
            m_owner.openArchive(true);
        }
        return;
    }
    context.m_strWID = r.strWID;
    if (m_owner.openArchive) {
        m_owner.openArchive(false);
    }
}
