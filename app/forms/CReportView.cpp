// The form view's pages on screen: layout, scrolling, painting, the mouse, the keys and the auto-scroll.
#include "app/forms/CReportView.h"

#include "app/controls/CCellCombo.h"
#include "app/controls/CCellEdit.h"
#include "app/controls/ImageCursors.h"
#include "app/dialogs/CDlgInputBox.h"
#include "app/forms/ReportViewOwner.h"
#include "app/shell/CVELMApp.h"
#include "forms/model/PagePictures.h"
#include "forms/hooks/FormServices.h"
#include "forms/view/ViewGeometry.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/SysColour.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <vector>
#include <thread>

using forms::CObjLayerCellItem;
using forms::Rect;

namespace {

// Mouse key flags handed to the hit tests.
// The hand of pan mode, the program's own artwork.
constexpr int kPanCursor = 254;
constexpr unsigned kMkLeftButton = 0x1;
constexpr unsigned kMkShift = 0x4;
constexpr unsigned kMkControl = 0x8;

// The views alive now: a view keeps the one it replaced as the program's current view, and only a live one
// may be handed the place back.
std::vector<CReportView*>& LiveViews() {
    static std::vector<CReportView*> views;
    return views;
}

unsigned MouseFlags(const QMouseEvent& event) {
    unsigned flags = kMkLeftButton;
    if (event.modifiers() & Qt::ShiftModifier) {
        flags |= kMkShift;
    }
    if (event.modifiers() & Qt::ControlModifier) {
        flags |= kMkControl;
    }
    return flags;
}

} // namespace

CReportView::CReportView(QWidget* parent) : CReportView(theApp, parent) {}

CReportView::CReportView(CVELMApp& app, QWidget* parent)
    : QWidget(parent), m_nPrintPageWidth(forms::kDefaultPrintPageWidth),
      m_nPrintPageHeight(forms::kDefaultPrintPageHeight), m_app(app), m_font("宋体", 14, 100),
      m_timers(this, [this](int id) { OnTimer(id); }) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Tab and Enter reach the view before the focus chain takes them.
    installEventFilter(this);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    m_pHScroll = new QScrollBar(Qt::Horizontal, this);
    connect(m_pVScroll, &QScrollBar::valueChanged, this, [this] { OnVerticalScroll(); });
    connect(m_pHScroll, &QScrollBar::valueChanged, this, [this] {
        update();
        PlaceCellEditor();
    });
    // Scrolling by hand takes the focus from the editor, which hands its text to the cell.
    connect(m_pVScroll, &QScrollBar::actionTriggered, this, [this] { setFocus(); });
    ui::OnMessage(this, CCellEdit::kFocusLostMessage, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
        if (!m_bLoadingEditor) {
            UpdateCellData(true);
        }
        return 0;
    });
    UpdateScrollBars();
    LiveViews().push_back(this);
}

CReportView::~CReportView() {
    m_bLoadingEditor = true;
    m_timers.KillAll();
    // An off-screen view (a direct save, a batch refresh) gives the place back to the view it replaced.
    auto& live = LiveViews();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (CReportView* view : live) {
        if (view->m_pReplacedView == this) {
            view->m_pReplacedView = m_pReplacedView;
        }
    }
    if (m_app.m_pReportView == this) {
        m_app.m_pReportView = m_pReplacedView;
    }
    m_pCurrentCell = nullptr;
    delete m_pOneLineEditor;
    delete m_pMultiLineEditor;
    delete m_pChoiceEditor;
    ClearCarriedValues();
    DeleteAllPages();
}

void CReportView::OnInitialUpdate() {
    MakeActive();
    SetScrollSizes(forms::kInitialScrollWidth, forms::kInitialScrollHeight);
}

void CReportView::MakeActive() {
    if (m_app.m_pReportView != this) {
        m_pReplacedView = m_app.m_pReportView;
    }
    m_app.m_pReportView = this;
}

forms::FormServices CReportView::Services() {
    return {this, &m_app.m_archiveSession, m_app.m_pCellDialogs.get()};
}

bool CReportView::IsEditable() const {
    return m_app.m_bEditable != 0;
}

// --- scrolling ---

Rect CReportView::GetClientRect() const {
    const int w = width() - (m_pVScroll->isHidden() ? 0 : m_pVScroll->width());
    const int h = height() - (m_pHScroll->isHidden() ? 0 : m_pHScroll->height());
    return {0, 0, std::max(0, w), std::max(0, h)};
}

gdi::Point CReportView::GetScrollPosition() const {
    return {m_pHScroll->value(), m_pVScroll->value()};
}

int CReportView::GetScrollLimit() const {
    return m_pVScroll->maximum();
}

void CReportView::SetScrollSizes(int width, int height) {
    m_totalSize = {width, height};
    UpdateScrollBars();
}

void CReportView::UpdateScrollBars() {
    const int barWidth = m_pVScroll->sizeHint().width();
    const int barHeight = m_pHScroll->sizeHint().height();
    bool vertical = m_totalSize.cy > height();
    const bool horizontal = m_totalSize.cx > width() - (vertical ? barWidth : 0);
    if (horizontal && !vertical) {
        vertical = m_totalSize.cy > height() - barHeight;
    }
    const int clientWidth = std::max(0, width() - (vertical ? barWidth : 0));
    const int clientHeight = std::max(0, height() - (horizontal ? barHeight : 0));
    // Sizes change the position only where the old one no longer fits; that is no scroll by the user.
    const QSignalBlocker blockV(m_pVScroll);
    const QSignalBlocker blockH(m_pHScroll);
    m_pVScroll->setHidden(!vertical);
    m_pHScroll->setHidden(!horizontal);
    m_pVScroll->setGeometry(clientWidth, 0, barWidth, clientHeight);
    m_pHScroll->setGeometry(0, clientHeight, clientWidth, barHeight);
    m_pVScroll->setRange(0, std::max(0, m_totalSize.cy - clientHeight));
    m_pVScroll->setPageStep(std::max(1, clientHeight));
    // One line is a hundredth of the scroll height, as the wheel and the arrows move it.
    m_pVScroll->setSingleStep(std::max(1, m_totalSize.cy / 100));
    m_pHScroll->setRange(0, std::max(0, m_totalSize.cx - clientWidth));
    m_pHScroll->setPageStep(std::max(1, clientWidth));
    m_pHScroll->setSingleStep(std::max(1, m_totalSize.cx / 100));
    m_pVScroll->raise();
    m_pHScroll->raise();
}

void CReportView::OnVerticalScroll() {
    m_nSavedScrollPos = forms::UnzoomedScrollPos(m_pVScroll->value(), m_dZoom);
    update();
    PlaceCellEditor();
}

void CReportView::ScrollToPosition(int y) {
    m_pVScroll->setValue(std::clamp(y, 0, GetScrollLimit()));
}

void CReportView::ScrollBy(int dy) {
    ScrollToPosition(m_pVScroll->value() + dy);
}

void CReportView::RestoreScrollPos() {
    {
        const QSignalBlocker block(m_pVScroll);
        m_pVScroll->setValue(forms::ZoomedScrollPos(m_nSavedScrollPos, m_dZoom));
    }
    update();
    PlaceCellEditor();
}

void CReportView::RedrawNow() {
    repaint();
}

// --- layout ---

void CReportView::RecalcLayout() {
    MakeActive();
    // Printed and exported pages show their numbers too, also when the view never painted.
    forms::NumberPages(m_pages);
    if (m_bPrinting || m_bExporting) {
        const Rect fixed = m_bPrinting ? Rect(0, 0, m_nPrintPageWidth, m_nPrintPageHeight) : forms::kExportPageRect;
        for (auto& page : m_pages) {
            page->m_rect = fixed;
            page->Layout(Services());
        }
        return;
    }
    SetScrollSizes(forms::kInitialScrollWidth, forms::kLayoutScrollHeight);
    const forms::ScreenLayout layout =
        forms::LayOutScreenPages(static_cast<int>(m_pages.size()), m_dZoom, GetClientRect().Width());
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->m_rect = layout.pages[i];
        m_pages[i]->Layout(Services());
    }
    SetScrollSizes(layout.scrollWidth, layout.scrollHeight);
}

double CReportView::CalcFitHeightZoom() const {
    return forms::CalcFitHeightZoom(GetClientRect().Height());
}

void CReportView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout();
    PlaceCellEditor();
}

void CReportView::ResetView() {
    m_bLoadingEditor = true;
    m_pCurrentCell = nullptr;
    m_pPageAfterDeletion = nullptr;
    DeleteAllPages();
    delete m_pOneLineEditor;
    delete m_pMultiLineEditor;
    delete m_pChoiceEditor;
    m_pOneLineEditor = nullptr;
    m_pMultiLineEditor = nullptr;
    m_pChoiceEditor = nullptr;
    m_bLoadingEditor = false;
    SetScrollSizes(forms::kInitialScrollWidth, forms::kInitialScrollHeight);
    ScrollToPosition(0);
    m_arrPendingRects.clear();
}

// --- coordinates ---

gdi::Point CReportView::ClientToDoc(gdi::Point point) const {
    const gdi::Point scroll = GetScrollPosition();
    return {point.x + scroll.x, point.y + scroll.y};
}

gdi::Point CReportView::DocToClient(gdi::Point point) const {
    const gdi::Point scroll = GetScrollPosition();
    return {point.x - scroll.x, point.y - scroll.y};
}

Rect CReportView::ClientToDoc(const Rect& rect) const {
    const gdi::Point tl = ClientToDoc(gdi::Point{rect.left, rect.top});
    return {tl.x, tl.y, tl.x + rect.Width(), tl.y + rect.Height()};
}

Rect CReportView::DocToClient(const Rect& rect) const {
    const gdi::Point a = DocToClient(gdi::Point{rect.left, rect.top});
    const gdi::Point b = DocToClient(gdi::Point{rect.right, rect.bottom});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void CReportView::InvalidateDocRect(const Rect& rect) {
    const Rect r = DocToClient(rect);
    update(r.left, r.top, r.Width(), r.Height());
}

void CReportView::FlushPendingRects() {
    for (const Rect& rect : m_arrPendingRects) {
        InvalidateDocRect(rect);
    }
    m_arrPendingRects.clear();
}

bool CReportView::IsRectVisible(const Rect& rect) const {
    return m_bPrinting || m_bExporting || forms::IsRectInView(rect, m_rcVisible);
}

// --- painting ---

void CReportView::paintEvent(QPaintEvent* event) {
    if (m_bPrinting || m_bExporting) {
        return;
    }
    const Rect client = GetClientRect();
    const QRect area = event->rect() & QRect(0, 0, client.Width(), client.Height());
    if (area.isEmpty()) {
        return;
    }
    const Rect clip(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    m_rcVisible = ClientToDoc(clip);
    const gdi::Point scroll = GetScrollPosition();
    // One off-screen picture of the area, copied to the screen in one transfer.
    QImage buffer(area.size(), QImage::Format_RGB32);
    if (!buffer.isNull()) {
        {
            gdi::Dc dc(&buffer);
            dc.SetViewportOrg(-(scroll.x + clip.left), -(scroll.y + clip.top));
            dc.IntersectClipRect(m_rcVisible);
            PaintPages(dc, client, m_rcVisible);
        }
        QPainter painter(this);
        painter.drawImage(area.topLeft(), buffer);
        return;
    }
    gdi::Dc dc(this);
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    dc.IntersectClipRect(m_rcVisible);
    PaintPages(dc, client, m_rcVisible);
}

void CReportView::PaintPages(gdi::Dc& dc, const Rect& client, const Rect& clip) {
    (void)client;
    if (dc.IsPrinting()) {
        return;
    }
    dc.FillSolidRect(clip, gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
    forms::NumberPages(m_pages);
    forms::PagePictures::NewRound();
    for (auto& page : m_pages) {
        page->Draw(Services(), dc);
    }
}

// --- page pictures ---

void CReportView::PictureWanted() {
    if (m_bPicturesWanted) {
        return;
    }
    m_bPicturesWanted = true;
    // Not inside the paint: reading a picture may wait for the database.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bPicturesWanted = false;
            PreparePictures();
        },
        Qt::QueuedConnection);
}

void CReportView::PreparePictures() {
    if (m_bPrinting || m_bExporting || m_pages.empty()) {
        return;
    }
    FollowPageList();
    // The pages in view first; then the one above and the one below them, so that a step of scrolling finds
    // its page ready. What was asked for before and not read yet gives way to what is in view now.
    const Rect inView = ClientToDoc(GetClientRect());
    std::size_t first = m_pages.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (forms::IsRectInView(m_pages[i]->m_rect, inView)) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == m_pages.size() && inView.IsRectEmpty()) {
        // A window not laid out yet shows the page at the top of its scrolling first.
        first = 0;
        while (first + 1 < m_pages.size() && m_pages[first]->m_rect.bottom <= inView.top) {
            ++first;
        }
        last = first;
    }
    m_picturesToRead.clear();
    if (first < m_pages.size()) {
        for (std::size_t i = first; i <= last; ++i) {
            m_picturesToRead.push_back(i);
        }
        if (first > 0) {
            m_picturesToRead.push_back(first - 1);
        }
        if (last + 1 < m_pages.size()) {
            m_picturesToRead.push_back(last + 1);
        }
    }
    forms::NumberPages(m_pages);
    forms::PagePictures::NewRound();
    ReadNextPicture();
}

void CReportView::FollowPageList() {
    if (m_nPicturesList != m_nPageListsDropped) {
        m_picturesComing.clear();
        m_nPicturesList = m_nPageListsDropped;
    }
}

forms::ScreenPictureDone CReportView::PictureDoneFor(const forms::CObjPageItem& page, int width, int height) {
    return [view = QPointer<CReportView>(this), made = &page, pageList = m_nPicturesList, width,
            height](QImage picture, std::string reason) {
        if (view) {
            view->PictureMade(made, pageList, width, height, std::move(picture), std::move(reason));
        }
    };
}

bool CReportView::PicturesComing() const {
    return m_nPicturesList == m_nPageListsDropped && (!m_picturesToRead.empty() || !m_picturesComing.empty());
}

void CReportView::ReadNextPicture() {
    // A read that waits for the network lets events in, this call among them: the read under way goes on.
    if (m_bReadingPicture) {
        return;
    }
    m_bPictureReadPosted = false;
    // A stored page's picture is read by the maker that decodes it, through a connection of its own (to the
    // database, or to the data service): the window goes on taking the wheel and the keys, and may close, while
    // a slow disk or service holds the read. Where the makers have none, it is read here, one page a turn.
    const std::shared_ptr<forms::StoredPictures> stored = m_app.StoredPictures();
    while (!m_picturesToRead.empty()) {
        if (m_nPicturesList != m_nPageListsDropped || m_bPrinting || m_bExporting) {
            m_picturesToRead.clear();
            return;
        }
        const std::size_t index = m_picturesToRead.front();
        m_picturesToRead.pop_front();
        if (index >= m_pages.size()) {
            continue;
        }
        forms::CObjPageItem& page = *m_pages[index];
        const Rect target = page.PictureRect();
        if (!page.WantsScreenPicture(target.Width(), target.Height()) || m_picturesComing.count(&page) > 0) {
            continue;
        }
        const int width = target.Width();
        const int height = target.Height();
        if (!page.m_pendingImage && stored) {
            m_picturesComing.insert(&page);
            forms::MakeStoredScreenPicture(stored, page.m_imageId, width, height, PictureDoneFor(page, width, height),
                                           m_pictureOrders.Current());
            continue;
        }
        m_bReadingPicture = true;
        forms::PictureBytes bytes = page.ReadPictureBytes(m_app.m_archiveSession);
        m_bReadingPicture = false;
        if (m_nPicturesList != m_nPageListsDropped) {
            m_picturesToRead.clear();
            return; // the pages went while it was read
        }
        if (!bytes) {
            page.PictureFailed(page.m_strImageError);
            InvalidateDocRect(page.m_rect);
            break;
        }
        m_picturesComing.insert(&page);
        forms::MakeScreenPicture(std::move(bytes), width, height, PictureDoneFor(page, width, height),
                                 m_pictureOrders.Current());
        break;
    }
    if (!m_picturesToRead.empty() && !m_bPictureReadPosted) {
        m_bPictureReadPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { ReadNextPicture(); }, Qt::QueuedConnection);
    }
}

void CReportView::PictureMade(const forms::CObjPageItem* made, unsigned pageList, int width, int height, QImage picture,
                              std::string reason) {
    if (pageList != m_nPageListsDropped) {
        return; // made for pages let go meanwhile
    }
    m_picturesComing.erase(made);
    const auto found = std::find_if(m_pages.begin(), m_pages.end(), [made](const auto& p) { return p.get() == made; });
    if (found == m_pages.end()) {
        return;
    }
    forms::CObjPageItem& page = **found;
    if (picture.isNull()) {
        page.PictureFailed(reason);
    } else if (page.WantsScreenPicture(width, height) && page.PictureRect().Width() == width &&
               page.PictureRect().Height() == height) {
        page.TakeScreenPicture(std::move(picture));
    }
    // Painted with its picture; a page whose size changed meanwhile asks for the new one in that paint.
    InvalidateDocRect(page.m_rect);
}

// --- mouse ---

void CReportView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus();
    m_nClickMode = kClickEdit;
    const QPoint at = event->position().toPoint();
    if (m_bPanMode) {
        m_bPanning = true;
        m_nPanLastY = at.y();
        setCursor(ImageCursor(kPanCursor));
        return;
    }
    OnClick(ClientToDoc(gdi::Point{at.x(), at.y()}), MouseFlags(*event));
}

void CReportView::OnClick(gdi::Point point, unsigned flags) {
    MakeActive();
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        forms::CObjBase* hit = m_pages[i]->HitTest(Services(), flags, point.x, point.y);
        if (auto* cell = dynamic_cast<CObjLayerCellItem*>(hit)) {
            UpdateCellData(true);
            m_pCurrentCell = cell;
            UpdateCellData(false);
        }
    }
    FlushPendingRects();
}

void CReportView::mouseMoveEvent(QMouseEvent* event) {
    if (m_bPanMode && !m_bPanning) {
        if (cursor().shape() != Qt::BitmapCursor) {
            setCursor(ImageCursor(kPanCursor));
        }
    } else if (!m_bPanMode) {
        unsetCursor();
    }
    if (!m_bPanning) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int y = event->position().toPoint().y();
    const int dy = y - m_nPanLastY;
    m_nPanLastY = y;
    // Dragging down shows what lies above, as when a sheet of paper is pulled.
    ScrollBy(-dy);
    RedrawNow();
    PlaceCellEditor();
}

void CReportView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bPanning && event->button() == Qt::LeftButton) {
        EndPanning();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CReportView::EndPanning() {
    m_bPanning = false;
    setCursor(m_bPanMode ? ImageCursor(kPanCursor) : QCursor(Qt::ArrowCursor));
}

void CReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsEditable() && !m_bPanMode) {
        const QPoint at = event->position().toPoint();
        OnLabelEdit(ClientToDoc(gdi::Point{at.x(), at.y()}), MouseFlags(*event));
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CReportView::OnLabelEdit(gdi::Point point, unsigned flags) {
    MakeActive();
    m_nClickMode = kClickLabels;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        forms::CObjBase* item = m_pages[i]->HitTest(Services(), flags, point.x, point.y);
        if (item == nullptr) {
            continue;
        }
        CDlgInputBox box;
        box.m_strCaption = "修改标签...";
        box.m_strValue = item->m_text;
        if (box.DoModal() == ui::IDOK) {
            if (item->m_text != box.m_strValue) {
                item->m_text = box.m_strValue;
                m_app.m_bArchiveModified = 1;
            }
            InvalidateDocRect(item->m_rect);
        }
    }
    m_nClickMode = kClickEdit;
}

void CReportView::contextMenuEvent(QContextMenuEvent* event) {
    // The archive window shows the row menu; a form that may not be edited has none.
    if (IsEditable()) {
        event->ignore();
    } else {
        event->accept();
    }
}

void CReportView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // One line per wheel message, however far the wheel turned.
        m_pVScroll->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                            : QAbstractSlider::SliderSingleStepSub);
    }
    event->accept();
}

// --- keys ---

bool CReportView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKey(key->key(), key->modifiers())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool CReportView::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape && m_bPanning) {
        EndPanning();
        return true;
    }
    if (m_pCurrentCell == nullptr) {
        return false;
    }
    const bool shift = (modifiers & Qt::ShiftModifier) != 0 || key == Qt::Key_Backtab;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!AcceptNavKey(forms::kMoveNext, shift)) {
            // A refused Enter is the multi-line editor's new line; a refused Tab does nothing.
            return key == Qt::Key_Tab;
        }
        m_nNavRequest = forms::kMoveNext;
        GotoNextEditableCell();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left:
        m_nNavRequest = key == Qt::Key_Right ? kMoveRight : kMoveLeft;
        FindNextEditableCell();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int request = key == Qt::Key_Up ? kMoveUp : kMoveDownSameColumn;
        if (!AcceptNavKey(request, shift)) {
            return false;
        }
        m_nNavRequest = request;
        FindNextEditableCell();
        return true;
    }
    default:
        return false;
    }
}

// --- timer ---

void CReportView::timerEvent(QTimerEvent* event) {
    if (!m_timers.Handle(event)) {
        QWidget::timerEvent(event);
    }
}

void CReportView::OnTimer(int id) {
    if (id != kAutoScrollTimer) {
        return;
    }
    const int limit = GetScrollLimit();
    const int position = m_pVScroll->value() + kAutoScrollStep;
    const bool atEnd = position >= limit;
    {
        const QSignalBlocker block(m_pVScroll);
        m_pVScroll->setValue(atEnd ? limit : position);
    }
    m_nSavedScrollPos = forms::UnzoomedScrollPos(m_pVScroll->value(), m_dZoom);
    RedrawNow();
    PlaceCellEditor();
    FlushPendingRects();
    if (atEnd) {
        KillTimer(kAutoScrollTimer);
        m_bAutoScroll = false;
        if (m_pOwner != nullptr) {
            m_pOwner->ClearAutoScrollCheck();
        }
    }
}
