/*
 * Loads the rows of the selected person, fits columns and scroll bar to them and turns mouse
 * events into actions on the records. LoadArchives clears the rows, reads them anew, then lays out
 * and redraws; the redraw fills in the row and link rectangles the pointer handlers test. The
 * handlers work in page coordinates, which are widget coordinates with the scroll position added
 * to y. Many actions end in another LoadArchives, which replaces the row lists, so a handler works
 * on a copy of its row. The record to open travels to the archive window through the application
 * object.
 */
#include "app/archive/page/CDlgGLZLView.h"

#include "app/commands/CommandDispatcher.h"
#include "app/dialogs/FailureTeller.h"
#include "app/menu/MenuResources.h"
#include "app/office/MenuTrimming.h"
#include "app/office/OfficeCheck.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "archive/page/PageStatements.h"
#include "common/db/CDataAccess.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/core/MessageBox.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <string>
#include <utility>
#include <vector>

using archive::ArchiveRow;
using archive::PenaltyRow;
using gdi::Rect;

namespace {

constexpr const char* kNoEditRight = "该用户没有编辑档案权限！";
constexpr const char* kConfirmDelete = "确认是否删除 ？";
constexpr const char* kDeleting = "正在删除，请稍候...";
constexpr const char* kReading = "正在读取档案列表，请稍候...";
constexpr const char* kConfirmSubmit = "确认是否提交 ？";
constexpr int kPetitionWarning = 256;

constexpr const char* kTipModify = "<h2>修改</h2><br>人员基本情况";
constexpr const char* kTipNewArchive = "<h2>新建</h2><br>廉政电子档案";
constexpr const char* kTipSort = "<h2>排序</h2><br>(1)按年份<br>(2)按档案名称<br>(3)按建档日期<br>(4)按最后修改日期";
constexpr const char* kTipNewPenalty = "<h2>新建</h2><br>受处分情况";

// No is the default button, so a stray Enter does not consent; an answer other than No counts as
// yes.
bool Confirm(const char* question) {
    return ui::MessageBox(question, "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDNO;
}

void Refuse(const char* text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

// A step the database refused: nothing of it was stored, so the rows stay as they are; the clerk reads why.
void TellRefusedBy(const char* step, const CDataAccess& db) {
    TellFailure({step, db.m_strError});
}

} // namespace

CDlgGLZLView::CDlgGLZLView(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : QWidget(parent), m_app(app), m_windows(windows) {
    // The paint covers the whole widget from its own image, so Qt need not erase the background
    // first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events would arrive only while a button is held and the links would
    // not light up under the pointer.
    setMouseTracking(true);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    m_pVScroll->hide();
    QObject::connect(m_pVScroll, &QScrollBar::valueChanged, this, [this] { RedrawNow(); });
}

CDlgGLZLView::~CDlgGLZLView() = default;

void CDlgGLZLView::InitPage() {
    // Without a stored setting the page starts with kDefaultSortOrder.
    m_nSortOrder = m_app.GetProfileInt("Settings", kSortSetting, archive::kDefaultSortOrder);
    m_personIcons.Load(130, 16, gdi::RGB(255, 0, 255));
    m_kindIcons.Load(283, 16, gdi::RGB(255, 0, 255));
    m_linkButtons.Load(280, 27, gdi::RGB(255, 0, 255));
    m_bmpBand = gdi::LoadBitmap(313);
    m_bmpCorner = gdi::LoadBitmap(312);
}

OrgNode* CDlgGLZLView::SelectedNode() const {
    return m_windows.SelectedNode();
}

// The selected indices point into the two lists, so they are reset together with them; an index
// left over would mark a different row after the next load.
void CDlgGLZLView::ClearRows() {
    m_rows.archives.clear();
    m_rows.penalties.clear();
    m_bRowsUnread = false;
    m_nSelectedArchive = -1;
    m_nSelectedPenalty = -1;
}

// Without a selected person or a database the page ends up with empty lists, and is still laid out
// and redrawn. The selection does not survive a reload.
void CDlgGLZLView::LoadArchives() {
    ClearRows();
    const OrgNode* node = SelectedNode();
    if (node != nullptr && m_app.m_pDataAccess != nullptr) {
        // A few rows, but read where a busy disk or the service cannot hold the window.
        archive::PageRows rows;
        // The read gets local copies and fills a local result, so it touches neither the widget
        // nor the node. The members change only after it has returned.
        const std::string personId = node->ID;
        const bool sqlServer = m_app.m_bSQLServer != 0;
        const int sortOrder = m_nSortOrder;
        bool read = false;
        std::string error;
        // The lambda refers to locals of this block, and its results are used straight after the
        // call, so the call has to wait for the read to finish. The error text is taken inside,
        // from the connection that did the reading.
        LongWork::ReadOnDatabase(kReading, kSmallWriteWindowDelay, *m_app.m_pDataAccess, [&](CDataAccess& db) {
            read = archive::LoadArchiveRows(db, personId, sqlServer, sortOrder, rows);
            error = read ? std::string() : db.m_strError;
        });
        m_rows = std::move(rows);
        if (!read) {
            // Makes the section titles show a failure text in place of a count, so an unread list
            // is not mistaken for an empty one. Layout and redraw come before the message, so that
            // the page behind it already shows this.
            m_bRowsUnread = true;
            RecalcLayout();
            RedrawNow();
            TellFailure({kListUnread, error, {}, "人员：" + node->MC});
            return;
        }
    }
    RecalcLayout();
    RedrawNow();
}

// The bar lies over the right edge of the widget, so the drawing gets only the width left of it.
int CDlgGLZLView::ClientWidth() const {
    return width() - (m_pVScroll->isVisible() ? m_pVScroll->width() : 0);
}

// Works in two passes: the height needed at full width decides whether a bar is shown, and if so
// the columns are computed again for the narrower page. It has to follow each change of size or
// row count.
void CDlgGLZLView::RecalcLayout() {
    const bool canEdit = m_app.HasRight(1);
    m_columns = archive::CalcPageColumns(width(), 0, canEdit, m_app.m_bSocketMode != 0, m_rows.archives.size(),
                                         m_rows.penalties.size());
    const int overflow = m_columns.scrollHeight - height();
    m_pVScroll->setVisible(overflow > 0);
    if (overflow > 0) {
        const int bar = m_pVScroll->sizeHint().width();
        m_pVScroll->setGeometry(width() - bar, 0, bar, height());
        m_columns = archive::CalcPageColumns(width() - bar, 0, canEdit, m_app.m_bSocketMode != 0,
                                             m_rows.archives.size(), m_rows.penalties.size());
        // The range is what does not fit: a page of 650 in a window of 400 scrolls from 0 to 250.
        // Setting it can move the current value and so repaint at once, which is why the new
        // columns are stored before.
        m_pVScroll->setRange(0, m_columns.scrollHeight - height());
        m_pVScroll->setPageStep(height());
        m_pVScroll->setSingleStep(archive::kPageRowHeight);
    } else {
        // An empty range also puts the value back to 0, so ScrollPos adds nothing to the pointer
        // position while the bar is hidden.
        m_pVScroll->setRange(0, 0);
    }
}

// The four ids map to the orders 1 to 4, so 32819 gives 3. An id outside the range is ignored and
// neither stores nor reloads anything.
void CDlgGLZLView::OnSortCommand(int id) {
    if (id < ID_SORT_FIRST || id > ID_SORT_LAST) {
        return;
    }
    m_nSortOrder = id - ID_SORT_FIRST + 1;
    // A preference: when it cannot be kept, the next start offers the one stored before.
    (void)m_app.WriteProfileInt("Settings", kSortSetting, m_nSortOrder);
    LoadArchives();
}

int CDlgGLZLView::ScrollPos() const {
    return m_pVScroll->value();
}

// The title links are what the menus offer: a command the user may not use is greyed where it shows, not refused
// once clicked.
bool CDlgGLZLView::IsModifyAvailable() const {
    return m_windows.Commands() != nullptr && m_windows.Commands()->Query(ID_MODIFY_PERSON).enabled;
}

bool CDlgGLZLView::IsNewArchiveAvailable() const {
    if (m_windows.Commands() == nullptr) {
        return false;
    }
    const CommandDispatcher& d = *m_windows.Commands();
    // The link opens a menu and not one command, so a single enabled command of these five keeps
    // it live.
    for (int id : {32774, 32822, 32823, 32824, 32839}) {
        if (d.Query(id).enabled) {
            return true;
        }
    }
    return false;
}

bool CDlgGLZLView::IsPenaltyDialogAvailable() const {
    // Only the administrator keeps disciplinary records.
    return static_cast<bool>(m_windows.Dialogs().runNewPenalty) && m_app.m_strLoginUser == "admin";
}

archive::LinkContext CDlgGLZLView::LinkRuleContext() const {
    // Built anew on each call, because the selection can change in between. With no node selected
    // the two ids keep their initial values.
    archive::LinkContext c;
    c.reportClient = m_app.m_bReportClient != 0;
    c.reportUnitId = m_app.m_strReportUnitId;
    if (const OrgNode* node = SelectedNode()) {
        c.selectedId = node->ID;
        c.selectedPid = node->PID;
    }
    return c;
}

// Paints at once instead of queuing an update, so the rectangles are up to date when the caller
// goes on to test them. A hidden page is not painted and its rectangles stay as they were.
void CDlgGLZLView::RedrawNow() {
    if (isVisible()) {
        repaint();
    }
}

// ---- pointer ----

bool CDlgGLZLView::IsOverLink(gdi::Point p) const {
    // The rows need no question about rights here: the drawing empties the rectangle of a link it
    // does not show, and an empty rectangle contains no point.
    for (const ArchiveRow& r : m_rows.archives) {
        if (r.rcView.PtInRect(p) || r.rcEdit.PtInRect(p) || r.rcDelete.PtInRect(p) || r.rcSubmit.PtInRect(p)) {
            return true;
        }
    }
    for (const PenaltyRow& r : m_rows.penalties) {
        if (r.rcEdit.PtInRect(p) || r.rcDelete.PtInRect(p)) {
            return true;
        }
    }
    // A greyed title link keeps its rectangle, so its availability is asked as well, to keep the
    // hand cursor off it. Sorting has no such condition.
    return m_rcSortLink.PtInRect(p) || (m_rcNewLink.PtInRect(p) && IsNewArchiveAvailable()) ||
           (m_rcModifyLink.PtInRect(p) && IsModifyAvailable()) ||
           (m_rcNewPenaltyLink.PtInRect(p) && IsPenaltyDialogAvailable());
}

void CDlgGLZLView::OnMouseMove(gdi::Point page) {
    m_bTracking = true;
    // Has to be stored before the redraw, which compares it with each link to choose the
    // highlighted form.
    m_ptLast = page;
    setCursor(IsOverLink(page) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    RedrawNow();
}

void CDlgGLZLView::OnMouseLeave() {
    // The section bands start at x = 10, so this corner point stands for no link under the
    // pointer.
    m_ptLast = {0, 0};
    m_bTracking = false;
    setCursor(Qt::ArrowCursor);
    RedrawNow();
}

void CDlgGLZLView::mouseMoveEvent(QMouseEvent* event) {
    // The rectangles are in page coordinates: a pointer at y = 50 with the page scrolled by 200 is
    // tested at 250.
    OnMouseMove({event->position().toPoint().x(), event->position().toPoint().y() + ScrollPos()});
    QWidget::mouseMoveEvent(event);
}

void CDlgGLZLView::leaveEvent(QEvent* event) {
    OnMouseLeave();
    QWidget::leaveEvent(event);
}

bool CDlgGLZLView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const gdi::Point p{help->pos().x(), help->pos().y() + ScrollPos()};
        // Availability is not asked, so a greyed link still explains itself.
        const char* tip = m_rcModifyLink.PtInRect(p)       ? kTipModify
                          : m_rcNewLink.PtInRect(p)        ? kTipNewArchive
                          : m_rcSortLink.PtInRect(p)       ? kTipSort
                          : m_rcNewPenaltyLink.PtInRect(p) ? kTipNewPenalty
                                                           : nullptr;
        if (tip != nullptr) {
            QToolTip::showText(help->globalPos(), QString::fromUtf8(tip), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CDlgGLZLView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CDlgGLZLView::wheelEvent(QWheelEvent* event) {
    if (m_pVScroll->isVisible()) {
        // One wheel notch reports 120 and scrolls three rows; a turn of -240 moves the page down
        // by six. The scroll bar keeps the value within its range.
        m_pVScroll->setValue(m_pVScroll->value() - event->angleDelta().y() / 120 * 3 * archive::kPageRowHeight);
    }
    // Accepted even without a bar, so that the wheel does not go on to scroll a parent.
    event->accept();
}

void CDlgGLZLView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown({event->position().toPoint().x(), event->position().toPoint().y() + ScrollPos()});
    }
    QWidget::mousePressEvent(event);
}

void CDlgGLZLView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk({event->position().toPoint().x(), event->position().toPoint().y() + ScrollPos()});
    }
    QWidget::mouseDoubleClickEvent(event);
}

// ---- actions ----

QPoint CDlgGLZLView::ScreenPointBelow(const Rect& link) const {
    // Goes from page back to widget coordinates before mapping to the screen: a link ending at 120
    // on a page scrolled by 100 puts the menu at widget y = 21, one pixel below it.
    return mapToGlobal(QPoint(link.right, link.bottom + 1 - ScrollPos()));
}

// The warnings are evaluated before the reload, so the redraw that ends it comes after both.
void CDlgGLZLView::AfterChange(bool evaluateWarnings) {
    if (evaluateWarnings) {
        m_windows.EvaluateWarnings();
    }
    LoadArchives();
}

// The archive window is told what to open through the application's current archive and its two
// flags, so these must be set before it runs. The reload follows in either mode, whatever was done
// in the window.
void CDlgGLZLView::OpenArchive(const ArchiveRow& row, bool edit) {
    m_app.m_curArchive.m_nKind = row.nKind;
    m_app.m_curArchive.m_strWID = row.strWID;
    m_app.m_bEditable = edit ? 1 : 0;
    m_app.m_bNewArchive = 0;
    if (m_windows.Dialogs().runArchiveWindow) {
        m_windows.Dialogs().runArchiveWindow(m_windows, {}, {});
    }
    if (window() != nullptr) {
        window()->setFocus();
    }
    LoadArchives();
}

// Title links are tested first and end the click, so they leave the row selection alone. Below
// them a click first selects the row it hits and then runs the link under it, if there is one.
void CDlgGLZLView::OnLButtonDown(gdi::Point p) {
    CommandDispatcher* commands = m_windows.Commands();
    if (m_rcSortLink.PtInRect(p)) {
        const int id = LoadTrimmedMenu(IDR_ARCHIVE_SORT_MENU, ScreenPointBelow(m_rcSortLink), this, {});
        // The dispatcher gets the command first; the page applies the order itself only when there
        // is no dispatcher or it does not take the command. An id of 0 means there is nothing to
        // run.
        if (id != 0 && !(commands != nullptr && commands->Execute(id))) {
            OnSortCommand(id);
        }
        return;
    }
    if (m_rcNewLink.PtInRect(p)) {
        // The rectangle is recorded for a greyed link too, so the click is tested again here and
        // otherwise swallowed.
        if (IsNewArchiveAvailable()) {
            const int id = LoadTrimmedMenu(IDR_NEW_ARCHIVE_MENU, ScreenPointBelow(m_rcNewLink), this, {});
            if (id != 0 && commands != nullptr) {
                commands->Execute(id);
            }
        }
        return;
    }
    if (m_rcModifyLink.PtInRect(p)) {
        if (IsModifyAvailable()) {
            // The dispatcher cannot be null here, since IsModifyAvailable has just asked the same
            // one.
            commands->Execute(ID_MODIFY_PERSON);
        }
        return;
    }
    if (m_rcNewPenaltyLink.PtInRect(p)) {
        if (!IsPenaltyDialogAvailable()) {
            return;
        }
        if (m_app.m_strLoginUser != "admin") {
            Refuse("该用户没有新建处分权限！");
            return;
        }
        std::vector<std::string> scannedPages;
        std::string documentFile;
        // The dialog fills both locals; they are handed on to the archive window only when it
        // reports success. The reload below runs even after a cancel.
        if (m_windows.Dialogs().runNewPenalty(m_windows, scannedPages, documentFile) &&
            m_windows.Dialogs().runArchiveWindow) {
            m_windows.Dialogs().runArchiveWindow(m_windows, std::move(scannedPages), std::move(documentFile));
        }
        if (window() != nullptr) {
            window()->setFocus();
        }
        LoadArchives();
        return;
    }

    m_nSelectedArchive = -1;
    for (std::size_t i = 0; i < m_rows.archives.size(); ++i) {
        if (m_rows.archives[i].rcRow.PtInRect(p)) {
            // Selecting and redrawing come before the link runs, so the row is already highlighted
            // behind whatever window the link opens.
            m_nSelectedArchive = static_cast<int>(i);
            RedrawNow();
            break;
        }
    }
    for (std::size_t i = 0; i < m_rows.archives.size(); ++i) {
        const ArchiveRow& r = m_rows.archives[i];
        if (r.rcView.PtInRect(p) || r.rcEdit.PtInRect(p) || r.rcDelete.PtInRect(p) || r.rcSubmit.PtInRect(p)) {
            // Returns before the penalty selection is reset, so a link in an archive row leaves
            // that one as it is.
            OnRowLink(i, p);
            return;
        }
    }
    m_nSelectedPenalty = -1;
    for (std::size_t i = 0; i < m_rows.penalties.size(); ++i) {
        if (m_rows.penalties[i].rcRow.PtInRect(p)) {
            m_nSelectedPenalty = static_cast<int>(i);
            RedrawNow();
            break;
        }
    }
    for (std::size_t i = 0; i < m_rows.penalties.size(); ++i) {
        const PenaltyRow& r = m_rows.penalties[i];
        if (r.rcEdit.PtInRect(p) || r.rcDelete.PtInRect(p)) {
            OnPenaltyLink(i, p);
            return;
        }
    }
}

void CDlgGLZLView::OnRowLink(std::size_t index, gdi::Point p) {
    // A copy, because the dialogs below can run for long and a reload replaces the list the row
    // came from.
    const ArchiveRow row = m_rows.archives[index];
    if (row.rcView.PtInRect(p)) {
        OpenArchive(row, false);
        return;
    }
    if (row.rcEdit.PtInRect(p) || row.rcDelete.PtInRect(p)) {
        // Asked at the click because the drawing decides on the link from the row's state and the
        // link rule alone, without this right or the row's template. The one test covers both
        // editing and deleting.
        if (!m_app.HasRight(1) || !m_app.IsTemplateAllowed(row.strTID)) {
            Refuse(kNoEditRight);
            return;
        }
        if (row.rcEdit.PtInRect(p)) {
            OpenArchive(row, true);
            return;
        }
        if (!Confirm(kConfirmDelete) || m_app.m_pDataAccess == nullptr) {
            return;
        }
        const OrgNode* node = SelectedNode();
        const archive::PetitionRule rule{m_app.IsWarningKindOn(kPetitionWarning), m_app.m_tagYJCS.iQBCS};
        // Copied before the work starts; without a selected node it is empty. The lambda refers to
        // these locals, which live until RunBehindWindow returns, and uses the connection it is
        // lent, not the member.
        const std::string personId = node != nullptr ? node->ID : std::string();
        const auto remove = [&](ui::WorkMonitor& monitor, CDataAccess& lent) {
            return archive::DeleteArchive(lent, row, personId, rule, monitor);
        };
        if (RunBehindWindow(*m_app.m_pDataAccess, kDeleting, remove)) {
            // A deletion also has the warnings evaluated again; a failed one leaves the rows on
            // the page untouched.
            AfterChange(true);
        } else {
            TellFailure({kDeleteFailed, m_app.m_pDataAccess->m_strError});
        }
        return;
    }
    if (row.rcSubmit.PtInRect(p)) {
        // A row that cannot be submitted is dropped silently, before the question is put.
        if (!archive::CanSubmit(row) || !Confirm(kConfirmSubmit) || m_app.m_pDataAccess == nullptr) {
            return;
        }
        const auto submit = [&row](ui::WorkMonitor&, CDataAccess& lent) { return archive::Submit(lent, row); };
        // A submission reloads without evaluating the warnings, unlike the deletions.
        if (RunBehindWindow(*m_app.m_pDataAccess, "正在保存，请稍候...", submit, kSmallWriteWindowDelay)) {
            LoadArchives();
        } else {
            TellRefusedBy("档案上报失败！", *m_app.m_pDataAccess);
        }
    }
}

void CDlgGLZLView::OnPenaltyLink(std::size_t index, gdi::Point p) {
    // A copy for the same reason as in OnRowLink. The login is checked here because the drawing
    // shows the links of a penalty row without asking who is logged in.
    const PenaltyRow row = m_rows.penalties[index];
    if (row.rcEdit.PtInRect(p)) {
        if (m_app.m_strLoginUser != "admin") {
            Refuse("该用户没有修改处分权限！");
            return;
        }
        // Only a dialog that reports success leads to a reload, so a cancel keeps the selection.
        if (m_windows.Dialogs().runEditPenalty && m_windows.Dialogs().runEditPenalty(m_windows, row)) {
            LoadArchives();
        }
        return;
    }
    // The caller passes only points on one of the two links, so what is left after the edit link
    // is the delete link.
    if (m_app.m_strLoginUser != "admin") {
        Refuse("该用户没有删除处分权限！");
        return;
    }
    if (!Confirm(kConfirmDelete) || m_app.m_pDataAccess == nullptr) {
        return;
    }
    const auto remove = [&row](ui::WorkMonitor& monitor, CDataAccess& lent) {
        return archive::DeletePenalty(lent, row.strWID, monitor);
    };
    if (RunBehindWindow(*m_app.m_pDataAccess, kDeleting, remove)) {
        AfterChange(true);
    } else {
        TellFailure({kDeleteFailed, m_app.m_pDataAccess->m_strError});
    }
}

// Qt delivers the first press of a double click as an ordinary press, so OnLButtonDown has already
// run for this spot. Here a row is opened for viewing wherever it is hit, not only on its link.
void CDlgGLZLView::OnLButtonDblClk(gdi::Point p) {
    m_nSelectedArchive = -1;
    const archive::LinkContext rule = LinkRuleContext();
    for (std::size_t i = 0; i < m_rows.archives.size(); ++i) {
        const ArchiveRow row = m_rows.archives[i];
        if (!row.rcRow.PtInRect(p)) {
            continue;
        }
        m_nSelectedArchive = static_cast<int>(i);
        RedrawNow();
        // The double click obeys the same rule as the view link: where that is hidden, the row is
        // selected and nothing opens.
        if (archive::IsLinkVisible(archive::kViewColumn, row.nSBZT, rule)) {
            // Kind 2 needs Excel and kind 3 Word; other kinds need neither. An empty text means
            // the archive can be opened.
            const std::string refusal = row.nKind == 2   ? CheckExcelInstalled()
                                        : row.nKind == 3 ? CheckWordInstalled()
                                                         : std::string();
            if (!refusal.empty()) {
                Refuse(refusal.c_str());
                return;
            }
            m_app.m_bEditable = 0;
            m_app.m_bNewArchive = 0;
            // Cleared first so that nothing of the archive opened before remains in the fields not
            // set here.
            m_app.m_curArchive.Clear();
            m_app.m_curArchive.m_nKind = row.nKind;
            m_app.m_curArchive.m_strWID = row.strWID;
            if (m_windows.Dialogs().runArchiveWindow) {
                m_windows.Dialogs().runArchiveWindow(m_windows, {}, {});
            }
            LoadArchives();
            if (window() != nullptr) {
                window()->setFocus();
            }
        }
        // The row that was hit ends the search, whether or not it was opened.
        return;
    }
    for (std::size_t i = 0; i < m_rows.penalties.size(); ++i) {
        const PenaltyRow row = m_rows.penalties[i];
        if (!row.rcRow.PtInRect(p)) {
            continue;
        }
        m_nSelectedPenalty = static_cast<int>(i);
        RedrawNow();
        // Penalty rows open without asking the link rule, and as view only, since the editable
        // flag is off.
        m_app.m_bEditable = 0;
        m_app.m_bNewArchive = 0;
        m_app.m_curArchive.Clear();
        m_app.m_curArchive.m_nKind = row.nKind;
        m_app.m_curArchive.m_strWID = row.strWID;
        if (m_windows.Dialogs().runArchiveWindow) {
            m_windows.Dialogs().runArchiveWindow(m_windows, {}, {});
        }
        if (window() != nullptr) {
            window()->setFocus();
        }
        LoadArchives();
        return;
    }
}
