/*
 * Frames the archive page in a panel, with a title band and close button on top and the page from
 * kPageTop down. Selection changes and sort commands enter here and are passed to the page, which
 * holds the rows and the sort order. Closing goes the other way, through the window services, and
 * waits until the click has been handled.
 */
#include "app/archive/page/CDlgArchiveHost.h"

#include "app/archive/page/CDlgGLZLView.h"
#include "app/controls/CAppFonts.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "common/draw/CFuncImage.h"
#include "org/tree/OrgNode.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/ControlId.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

CDlgArchiveHost::CDlgArchiveHost(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : QWidget(parent), m_app(app), m_windows(windows), m_btnClose(this) {
    setAutoFillBackground(false);
    m_pPage = new CDlgGLZLView(app, windows, this);
    ui::SetControlId(m_pPage, CDlgGLZLView::kViewId);
    // A single pixel is enough until the first resizeEvent gives the page its real place.
    m_pPage->setGeometry(0, 0, 1, 1);
    m_pPage->show();
    // Has to come before ReloadForSelection below, because the first load already sorts by the
    // order read here.
    m_pPage->InitPage();
    ui::SetControlId(&m_btnClose, IDC_CLOSE);
    m_btnClose.SetBitmaps(145, 145, 144, 0);
    m_btnClose.setGeometry(0, 7, 18, 18);
    QObject::connect(&m_btnClose, &QAbstractButton::clicked, this, [this] { OnClose(); });
    ReloadForSelection();
}

CDlgArchiveHost::~CDlgArchiveHost() = default;

void CDlgArchiveHost::ReloadForSelection() {
    const OrgNode* node = m_windows.SelectedNode();
    // With nothing selected the title and the rows stay as they were.
    if (node == nullptr) {
        return;
    }
    m_strTitle = node->MC + "的档案列表";
    // Only the band needs it; LoadArchives repaints the page itself.
    update(0, 0, width(), kBandHeight);
    m_pPage->LoadArchives();
}

int CDlgArchiveHost::SortMode() const {
    return m_pPage->SortOrder();
}

void CDlgArchiveHost::OnSortCommand(int id) {
    m_pPage->OnSortCommand(id);
}

void CDlgArchiveHost::OnClose() {
    // The panel goes away with the click: the view destroys it once the click has returned.
    QWidget* view = parentWidget();
    if (view == nullptr) {
        hide();
        return;
    }
    // The timer is bound to the view, so nothing runs if the view goes first. The lambda holds the
    // view and the services but not this, which may be gone by the time view->update() is reached.
    QTimer::singleShot(0, view, [view, &windows = m_windows] {
        windows.CloseArchivePanel();
        view->update();
    });
}

void CDlgArchiveHost::paintEvent(QPaintEvent*) {
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage buffer(std::max(1, width()), std::max(1, kPageTop), QImage::Format_RGB32);
    {
        gdi::Dc dc(&buffer);
        dc.FillSolidRect(gdi::Rect(0, 0, width(), kPageTop), 0xFFFFFF);
        const gdi::Rect band(0, 0, width(), kBandHeight);
        const gdi::Bitmap tile = gdi::LoadBitmap(143);
        if (!tile.IsNull()) {
            CFuncImage::TileBitmap(dc, tile, band);
        }
        dc.FillSolidRect(gdi::Rect(0, 0, width(), 3), m_app.m_crTheme);
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SelectObject(m_app.m_fontSmallBold ? *m_app.m_fontSmallBold : CAppFonts::SmallBold());
        dc.DrawText(m_strTitle, gdi::Rect(5, 0, width(), kBandHeight),
                    gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

void CDlgArchiveHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is 18 wide, so 25 leaves a margin of 7 on its right.
    m_btnClose.move(width() - 25, m_btnClose.y());
    m_pPage->setGeometry(0, kPageTop, width(), std::max(0, height() - kPageTop));
    m_pPage->RecalcLayout();
}

void CDlgArchiveHost::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the panel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
