/*
 * Paints the main view's background and places the home panel or the archive panel over it. The
 * background is drawn once into a cached face, and paint events copy only the exposed part of it;
 * Face draws it anew when the size, the home panel's visibility or its rectangle changes.
 * OnInitialUpdate loads the pictures the face is made of and creates the home panel. Opening the
 * archive panel hides the home panel, and closing it brings the home panel back.
 */
#include "app/view/CVELMView.h"

#include "app/commands/CommandDispatcher.h"
#include "app/home/CDlgHome.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupServices.h"
#include "app/shell/WindowServices.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/MemoryDc.h"
#include "platform/gdi/ResourceModule.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int kBanner = 202;
constexpr int kFooter = 199;
constexpr int kBannerStrip = 194;
constexpr int kCornerLeft = 195;
constexpr int kCornerRight = 196;

// The application's own resource module comes first; without one the general loader supplies the
// bitmap.
gdi::Bitmap FromEditionModule(const CVELMApp& app, int id) {
    return app.m_hResModule ? app.m_hResModule->LoadBitmap(id) : gdi::LoadBitmap(id);
}

} // namespace

CVELMView::CVELMView(CVELMApp& app, WindowServices& services, CommandDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent), m_app(app), m_services(services), m_dispatcher(dispatcher) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVELMView::~CVELMView() {
    m_pBackImage.reset();
    // Must come before the home panel is released, because closing the archive panel shows the
    // home panel again.
    CloseArchivePanel();
    m_pHome.reset();
}

// Edition 18 gives "MainBack18.jpg". An edition without a picture gives an empty name, and the
// face is then composed of bitmaps.
std::string CVELMView::BackgroundPictureName(int edition) {
    switch (edition) {
    case 16:
    case 18:
    case 21:
        return "MainBack" + std::to_string(edition) + ".jpg";
    default:
        return {};
    }
}

void CVELMView::OnInitialUpdate() {
    m_bmpBanner = FromEditionModule(m_app, kBanner);
    m_bmpFooter = FromEditionModule(m_app, kFooter);
    m_bmpBannerStrip = gdi::LoadBitmap(kBannerStrip);
    m_bmpCornerLeft = gdi::LoadBitmap(kCornerLeft);
    m_bmpCornerRight = gdi::LoadBitmap(kCornerRight);
    RecreateHome();
    const std::string name = BackgroundPictureName(m_app.m_iAppType);
    if (!name.empty() && m_app.Services() != nullptr) {
        // The name is appended directly, so the folder has to end with its own separator.
        const QString path = QString::fromStdString(m_app.Services()->ProgramFolder() + name);
        if (QFileInfo::exists(path)) {
            auto image = std::make_unique<QImage>(path);
            // A file that cannot be decoded leaves m_pBackImage as it was, so the bitmaps serve
            // when no picture was loaded before.
            if (!image->isNull()) {
                m_pBackImage = std::move(image);
            }
        }
    }
    // The face key does not cover the pictures, so a face drawn before they were loaded has to be
    // dropped here.
    m_pFace.reset();
    LayOut();
}

void CVELMView::RecreateHome() {
    m_pHome.reset();
    // A user with right 16 gets no home panel, so every use of m_pHome has to allow for null.
    if (!m_app.HasRight(16)) {
        m_pHome = std::make_unique<CDlgHome>(m_app, m_services, m_dispatcher, this);
        m_pHome->Create(this);
        // A panel made again while the archive panel is open stays hidden until that one closes.
        m_pHome->setVisible(!IsArchivePanelShown());
    }
    LayOut();
    update();
}

// Centres the panel across the width and places it from a block 430 high: for h = 730 the block
// starts at 150, so top is 200 and bottom 430. Below h = 330 top becomes negative.
gdi::Rect CVELMView::HomeRectFor(int w, int h) {
    const int left = (w - kHomeWidth) / 2;
    const int top = (h - 430) / 2 + 50;
    return {left, top, left + kHomeWidth, (h - 430) / 2 + 280};
}

void CVELMView::LayOut() {
    // Set even without a home panel, since the face key and the shadow read it.
    m_rcHome = HomeRectFor(width(), height());
    if (m_pHome != nullptr && m_pHome->IsWindowCreated()) {
        m_pHome->setGeometry(m_rcHome.left, m_rcHome.top, kHomeWidth, kHomeHeight);
        m_pHome->update();
    }
    if (IsArchivePanelShown()) {
        m_pArchiveHost->Widget()->setGeometry(rect());
        m_pArchiveHost->Widget()->update();
    }
}

void CVELMView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CVELMView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    gdi::Dc dc(painter);
    const QRect r = event->rect();
    // QRect's right() and bottom() name the last pixel inside, so the exclusive edges come from
    // the width and height: left 10 and width 5 give 15, not 14.
    OnDraw(dc, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
}

void CVELMView::OnDraw(gdi::Dc& target, const gdi::Rect& clip) {
    // A printer gets the drawing itself, whole and without the cached face.
    if (target.IsPrinting()) {
        DrawFace(target);
        return;
    }
    if (clip.Width() <= 0 || clip.Height() <= 0) {
        return;
    }
    target.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), Face(), clip.left, clip.top);
}

const gdi::MemoryDc& CVELMView::Face() {
    // Everything that changes the face without new pictures belongs in this key; the home panel
    // counts because its shadow is part of the face.
    const FaceKey key{width(), height(), m_pHome != nullptr && m_pHome->isVisible(), m_rcHome};
    if (m_pFace == nullptr || m_faceKey != key) {
        m_pFace = std::make_unique<gdi::MemoryDc>(key.width, key.height);
        DrawFace(*m_pFace);
        m_faceKey = key;
    }
    return *m_pFace;
}

void CVELMView::DrawFace(gdi::Dc& dc) {
    const gdi::Rect client{0, 0, width(), height()};
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(0);
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));

    if (m_pBackImage) {
        // The picture starts one row above the client area, so it is stretched to the client
        // height plus one and its top row is cut off.
        dc.DrawImage({client.left, client.top - 1, client.right, client.bottom}, *m_pBackImage);
    } else {
        const int bw = m_bmpBanner.Width();
        const int bh = m_bmpBanner.Height();
        // A banner wider than the view is squeezed to its width at full height. A narrower one
        // keeps its size and the strip fills the rest, starting 2 pixels inside it: at 798 for a
        // banner of 800.
        if (bw > client.Width()) {
            CFuncImage::StretchBitmap(dc, m_bmpBanner, {client.left, client.top, client.right, client.top + bh});
        } else {
            CFuncImage::DrawBitmapAt(dc, m_bmpBanner, 0, 0);
            CFuncImage::TileBitmap(dc, m_bmpBannerStrip, {bw - 2, client.top, client.right, bh});
        }
        const int cw = m_bmpCornerLeft.Width();
        const int ch = m_bmpCornerLeft.Height();
        // Both corners are placed by the left one's size, so the two bitmaps need equal
        // dimensions. With a height of 50 and a client bottom of 600 they start at 552, and their
        // last 2 rows fall outside.
        CFuncImage::DrawBitmapAt(dc, m_bmpCornerLeft, 0, client.bottom - ch + 2);
        CFuncImage::DrawBitmapAt(dc, m_bmpCornerRight, client.right - cw, client.bottom - ch + 2);
        CFuncImage::DrawBitmapAt(dc, m_bmpFooter, (client.right - m_bmpFooter.Width()) / 2, client.bottom - ch / 2);
    }
    if (m_pHome != nullptr && m_pHome->isVisible()) {
        CFuncImage::DrawShadow(dc, m_rcHome.left, m_rcHome.top, m_rcHome.right - 1, m_rcHome.bottom - 1);
    }
}

void CVELMView::mousePressEvent(QMouseEvent* event) {
    if (m_pHome != nullptr) {
        m_pHome->CloseSearchLists();
    }
    QWidget::mousePressEvent(event);
}

void CVELMView::ShowArchivePanel() {
    // The panel is created at the first showing and reused until CloseArchivePanel destroys it.
    if (m_pArchiveHost == nullptr && m_services.Dialogs().createArchiveHost) {
        m_pArchiveHost = m_services.Dialogs().createArchiveHost(m_services, this);
    }
    // Without the archive subsystem the home panel stays.
    if (m_pArchiveHost == nullptr) {
        return;
    }
    // Hidden only once an archive panel exists, so the view is not left without either.
    if (m_pHome != nullptr) {
        m_pHome->hide();
    }
    QWidget* panel = m_pArchiveHost->Widget();
    panel->setGeometry(rect());
    panel->show();
    panel->update();
    update();
}

void CVELMView::CloseArchivePanel() {
    if (m_pArchiveHost == nullptr) {
        return;
    }
    // Destroys the panel rather than hiding it, so the next showing builds a new one.
    m_pArchiveHost.reset();
    if (m_pHome != nullptr) {
        m_pHome->show();
    }
    update();
}

bool CVELMView::IsArchivePanelShown() const {
    // isHidden() asks about the panel's own state, so it counts as shown even while the main
    // window is not visible; isVisible() would say no then.
    return m_pArchiveHost != nullptr && !m_pArchiveHost->Widget()->isHidden();
}
