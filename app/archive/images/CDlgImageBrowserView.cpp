/*
 * Shows one owned picture in a scrolling window and lets mouse, keys and commands move, turn, undo
 * and save it. A change of picture or zoom goes through UpdateScrollSizes, which sets the bars,
 * returns to the top left corner and recomputes m_rects; painting then shifts those rectangles by
 * the scroll position. The zoom is not kept here but asked of the zoom source each time. Rotation
 * puts the old picture into the history, from which undo and redo put one back into m_pImage.
 */
#include "app/archive/images/CDlgImageBrowserView.h"

#include "app/archive/images/ImageEntryPoints.h"
#include "app/controls/ImageCursors.h"
#include "app/shell/CVELMApp.h"
#include "common/image/ImageFileType.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Side of the scroll area while there is no picture.
constexpr int kInitialScrollSide = 100;
constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kBlack = 0x000000;

} // namespace

CDlgImageBrowserView::CDlgImageBrowserView(QWidget* parent) : CDlgImageBaseScrollView(parent) {
    // Keyboard focus is needed for the arrow, undo and Escape keys to reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(ImageCursor(kCursorOver));
    // Qt does not clear the viewport before painting with this attribute, so paintEvent must fill
    // its whole clip itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

CDlgImageBrowserView::~CDlgImageBrowserView() = default;

void CDlgImageBrowserView::SetImage(std::unique_ptr<CHImg> image) {
    m_pImage = std::move(image);
}

void CDlgImageBrowserView::PushHistory() {
    // The view gives the current picture up here, so a new one has to be set before anything is
    // shown again; Rotate does that in its next step.
    m_history.Push(std::move(m_pImage));
}

void CDlgImageBrowserView::SetImageAndRedraw(std::unique_ptr<CHImg> image) {
    SetImage(std::move(image));
    UpdateScrollSizes();
    RedrawAll();
}

CHImg* CDlgImageBrowserView::GetImage() {
    return m_pImage.get();
}

void CDlgImageBrowserView::OnInitialUpdate() {
    SetScrollSizes(kInitialScrollSide, kInitialScrollSide);
}

void CDlgImageBrowserView::ResetPages() {
    // Only the pictures go; the scroll sizes stay as they are until UpdateScrollSizes runs, and
    // m_rects until the rectangles are next computed.
    m_pImage.reset();
    m_history.Reset();
}

double CDlgImageBrowserView::Zoom() const {
    const double z = m_pZoomSource ? m_pZoomSource->GetZoomFactor() : 1.0;
    // Zero, negative and NaN factors all fail this test and become 1, as does a missing zoom
    // source.
    return z > 0 ? z : 1.0;
}

double CDlgImageBrowserView::FitZoom() const {
    if (!m_pImage || m_pImage->IsEmpty()) {
        return 1.0;
    }
    // The client size is the viewport without the bars now showing, so the answer can differ
    // before and after a bar appears.
    const gdi::Size client = ClientSize();
    return imageview::FitZoom(client.cx, client.cy, m_pImage->GetDisplayWidth(), m_pImage->GetDisplayHeight());
}

void CDlgImageBrowserView::ComputeRects() {
    if (!m_pImage || m_pImage->IsEmpty()) {
        // Clearing the rectangles keeps callers of Rects() from seeing those of a picture that is
        // gone.
        m_rects = {};
        return;
    }
    const gdi::Size client = ClientSize();
    const gdi::Point scroll = GetScrollPosition();
    m_rects = imageview::ComputeRects(m_pImage->GetDisplayWidth(), m_pImage->GetDisplayHeight(), Zoom(), client.cx,
                                      client.cy, scroll.x, scroll.y);
}

void CDlgImageBrowserView::UpdateScrollSizes() {
    // Changing the ranges can show or hide a bar, which resizes the viewport and brings
    // resizeEvent back into this view. The flag stops that event from starting a second sizing,
    // and both ways out must clear it or later resizes would be ignored.
    m_bSizing = true;
    if (!m_pImage || m_pImage->IsEmpty()) {
        SetScrollSizes(kInitialScrollSide, kInitialScrollSide);
        ScrollToPosition({0, 0});
        m_bWider = m_bTaller = false;
        m_rects = {};
        m_bSizing = false;
        return;
    }
    const imageview::Zoomed z =
        imageview::ZoomedSize(m_pImage->GetDisplayWidth(), m_pImage->GetDisplayHeight(), Zoom());
    SetScrollSizes(z.width, z.height);
    ScrollToPosition({0, 0});
    // Read only after the bars are set, since they may have taken room from the viewport. With 800
    // columns left and a zoomed width of 1000, m_bWider is true and dragging may move the picture
    // sideways.
    const gdi::Size client = ClientSize();
    m_bWider = client.cx < z.width;
    m_bTaller = client.cy < z.height;
    ComputeRects();
    m_bSizing = false;
}

void CDlgImageBrowserView::RedrawAll() {
    // Unlike update(), which queues a paint and merges it with others, repaint() paints before it
    // returns.
    viewport()->repaint();
}

void CDlgImageBrowserView::CenterImage() {
    if (!m_pImage || m_pImage->IsEmpty() || !m_pZoomSource) {
        return;
    }
    // The factor the picture was last laid out with; it must still match m_rects, which hold the
    // layout before the zoom changed.
    const double before = m_pZoomSource->GetPreviousZoomFactor() > 0 ? m_pZoomSource->GetPreviousZoomFactor() : 1.0;
    const double after = Zoom();
    // The scroll position and old rectangle are taken before UpdateScrollSizes, which overwrites
    // both. They are first turned into unzoomed picture pixels and later multiplied by the new
    // zoom. Going from zoom 1 to 2 with the picture's left at 0 and the scroll at 100, the pixel
    // is 100 and the new scroll 200.
    gdi::Point p = GetScrollPosition();
    const gdi::Rect oldImage = m_rects.image;
    if (p.x > oldImage.left) {
        p.x = static_cast<int>((p.x - oldImage.left) / before);
    }
    if (p.y > oldImage.top) {
        p.y = static_cast<int>((p.y - oldImage.top) / before);
    }
    UpdateScrollSizes();
    const gdi::Rect image = m_rects.image;
    if (p.x > image.left) {
        p.x = static_cast<int>(after * p.x + image.left);
    }
    if (p.y > image.top) {
        p.y = static_cast<int>(after * p.y + image.top);
    }
    // The destination spans the full width of the picture, so there is nothing to scroll to
    // sideways; the same test follows for the height.
    if (image.left == m_rects.destination.left && image.right == m_rects.destination.right) {
        p.x = 0;
    }
    if (image.top == m_rects.destination.top && image.bottom == m_rects.destination.bottom) {
        p.y = 0;
    }
    ScrollToPosition(p);
    // UpdateScrollSizes computed the rectangles for the top left corner, so they are computed
    // again for the restored position.
    ComputeRects();
    RedrawAll();
}

void CDlgImageBrowserView::Rotate(double degrees) {
    if (!m_pImage || m_pImage->IsEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const image::ImageServices windows = ImageWindows();
    // The turned copy is made before the old picture is given to the history. When turning yields
    // nothing, picture, history and scroll position stay as they were.
    std::unique_ptr<CHImg> turned = m_pImage->Rotate(degrees, &windows);
    if (turned) {
        PushHistory();
        SetImage(std::move(turned));
        UpdateScrollSizes();
        viewport()->update();
    }
    QApplication::restoreOverrideCursor();
}

void CDlgImageBrowserView::RotateRight() {
    Rotate(90.0);
}

void CDlgImageBrowserView::RotateLeft() {
    Rotate(-90.0);
}

void CDlgImageBrowserView::OnSaveAsJpeg() {
    if (!m_pImage || m_pImage->IsEmpty()) {
        return;
    }
    ui::FileDialogRequest request;
    request.save = true;
    request.title = "请选择图象保存路径";
    request.filter = "JPEG 压缩图象 (*.jpg)|*.jpg|";
    auto choice = ui::RunFileDialog(request, this);
    if (!choice || choice->path.empty()) {
        return;
    }
    std::string path = choice->path;
    const std::size_t slash = path.find_last_of('/');
    // Only the last path component is searched for a dot, so one in a folder name does not count:
    // "/a.b/scan" becomes "/a.b/scan.jpg", while "/a.b/scan.png" is kept.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos) {
        path += ".jpg";
    }
    const int type = GetImageFileType(path);
    // The JPEG writer tells its failure itself.
    if (!m_pImage->SaveFile(path, type, theApp.m_tagJpegOptions, nullptr) && type != image::kTypeJpeg &&
        !m_pImage->GetLastError().empty()) {
        ui::MessageBox(m_pImage->GetLastError(), "提示", ui::MB_OK | ui::MB_ICONERROR);
    }
}

bool CDlgImageBrowserView::IsCommandEnabled(int id) const {
    // An empty picture counts as none, and the history is told whether one is shown when it
    // decides on undo and redo.
    const bool shown = m_pImage && !m_pImage->IsEmpty();
    switch (id) {
    case kCommandUndo:
        return m_history.CanUndo(shown);
    case kCommandRedo:
        return m_history.CanRedo(shown);
    case kCommandSaveAs:
        return shown;
    default:
        return false;
    }
}

bool CDlgImageBrowserView::OnCommand(int id) {
    if (!IsCommandEnabled(id)) {
        return false;
    }
    switch (id) {
    case kCommandUndo:
        m_history.Undo(m_pImage);
        break;
    case kCommandRedo:
        m_history.Redo(m_pImage);
        break;
    case kCommandSaveAs:
        OnSaveAsJpeg();
        // Saving leaves the picture alone, so the resizing below is skipped. True means the
        // command was handled, even if the user cancelled the file dialog.
        return true;
    default:
        return false;
    }
    // The image taken back may have other sides.
    UpdateScrollSizes();
    viewport()->update();
    return true;
}

// --- callback of the selection tracker ---

void CDlgImageBrowserView::DeviceToLogical(gdi::Point& point) {
    // With the scroll at (100, 50), window point (10, 20) becomes (110, 70). PrepareDC applies the
    // opposite shift, so drawing at (110, 70) lands on (10, 20) again.
    const gdi::Point scroll = GetScrollPosition();
    point.x += scroll.x;
    point.y += scroll.y;
}

std::unique_ptr<gdi::Dc> CDlgImageBrowserView::GetDC() {
    // A window is drawn only while it paints; there is no context of it to hand out.
    return nullptr;
}

void CDlgImageBrowserView::PrepareDC(gdi::Dc& dc) {
    const gdi::Point scroll = GetScrollPosition();
    dc.SetViewportOrg(-scroll.x, -scroll.y);
}

void CDlgImageBrowserView::Invalidate(bool) {
    viewport()->update();
}

// --- events ---

void CDlgImageBrowserView::paintEvent(QPaintEvent* event) {
    gdi::Dc dc(viewport());
    const QRect clip = event->rect();
    // The right and bottom of a QRect are its last pixel, not one past it: a clip starting at 0
    // and 100 wide has right 99, hence the added 1.
    dc.FillSolidRect(gdi::Rect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1), kWhite);
    ComputeRects();
    if (!m_pImage || m_pImage->IsEmpty()) {
        return;
    }
    // The rectangles are in scroll coordinates; the window shows them from the scroll position.
    const gdi::Point scroll = GetScrollPosition();
    gdi::Rect dest = m_rects.destination;
    dest.OffsetRect(-scroll.x, -scroll.y);
    // Black goes under the picture before it is drawn, so it shows wherever the drawing leaves
    // pixels untouched.
    dc.FillSolidRect(dest, kBlack);
    m_pImage->Draw(dc, dest, m_rects.source);
}

void CDlgImageBrowserView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        if (m_pImage) {
            CDlgImageBaseScrollView::mousePressEvent(event);
        }
        return;
    }
    setFocus();
    if (!m_pImage || m_pImage->IsEmpty()) {
        return;
    }
    // A drag starts only with a picture that is not empty, and mouseMoveEvent relies on this flag
    // alone.
    m_bDragging = true;
    m_dragFrom = event->position().toPoint();
    viewport()->setCursor(ImageCursor(kCursorDrag));
}

void CDlgImageBrowserView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bDragging) {
        if (m_pImage) {
            CDlgImageBaseScrollView::mouseMoveEvent(event);
        }
        return;
    }
    const QPoint to = event->position().toPoint();
    if (to == m_dragFrom) {
        return;
    }
    // The picture follows the mouse at twice its speed.
    const gdi::Point limit = GetScrollLimit();
    gdi::Point p = GetScrollPosition();
    if (m_bWider) {
        // Moving the mouse left from 200 to 190 adds 20 to the scroll position. The limit is never
        // below 0, so the clamp's bounds stay in order.
        p.x = std::clamp(p.x + 2 * (m_dragFrom.x() - to.x()), 0, limit.x);
    }
    if (m_bTaller) {
        p.y = std::clamp(p.y + 2 * (m_dragFrom.y() - to.y()), 0, limit.y);
    }
    // Each move is measured from the previous one; without this the distance already covered would
    // be added again.
    m_dragFrom = to;
    ScrollToPosition(p);
    viewport()->update();
}

void CDlgImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging && event->button() == Qt::LeftButton) {
        EndDrag();
        return;
    }
    CDlgImageBaseScrollView::mouseReleaseEvent(event);
}

void CDlgImageBrowserView::EndDrag() {
    // Both releasing the button and Escape end here. The picture stays where it was dragged;
    // Escape does not take it back.
    m_bDragging = false;
    viewport()->setCursor(ImageCursor(kCursorOver));
    RedrawAll();
}

void CDlgImageBrowserView::keyPressEvent(QKeyEvent* event) {
    if (m_bDragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        // The key is consumed even when there is nothing to undo, so it goes no further.
        OnCommand(kCommandUndo);
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        OnCommand(kCommandRedo);
        return;
    }
    const gdi::Point limit = GetScrollLimit();
    gdi::Point p = GetScrollPosition();
    switch (event->key()) {
    case Qt::Key_Left:
        p.x = p.x < kArrowStep ? 0 : p.x - kArrowStep;
        break;
    case Qt::Key_Right:
        // The last step is cut short at the edge: with a limit of 120, position 80 lies beyond 70
        // and goes to 120, not 130. With a limit of 0 the position stays 0.
        p.x = p.x > limit.x - kArrowStep ? limit.x : p.x + kArrowStep;
        break;
    case Qt::Key_Up:
        p.y = p.y < kArrowStep ? 0 : p.y - kArrowStep;
        break;
    case Qt::Key_Down:
        p.y = p.y > limit.y - kArrowStep ? limit.y : p.y + kArrowStep;
        break;
    default:
        CDlgImageBaseScrollView::keyPressEvent(event);
        return;
    }
    ScrollToPosition(p);
    RedrawAll();
}

void CDlgImageBrowserView::wheelEvent(QWheelEvent* event) {
    if (m_pZoomSource) {
        if (event->angleDelta().y() < 0) {
            m_pZoomSource->ZoomOut();
        } else {
            m_pZoomSource->ZoomIn();
        }
    }
    // Accepted in every case, so the wheel neither scrolls this view nor passes to its parent.
    event->accept();
}

void CDlgImageBrowserView::resizeEvent(QResizeEvent* event) {
    CDlgImageBaseScrollView::resizeEvent(event);
    if (!m_bSizing) {
        // A resize by the window itself lays the picture out anew, which also returns the scroll
        // position to the top left.
        UpdateScrollSizes();
        RedrawAll();
    }
}

void CDlgImageBrowserView::scrollContentsBy(int, int) {
    // Qt calls this when a bar's value changes. The whole viewport is repainted because the
    // rectangles depend on the scroll position.
    viewport()->update();
}
