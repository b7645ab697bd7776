/*
 * Shows one picture over a toolbar and decodes it on a worker thread. StartLoad hands the path to
 * the worker, and OnLoaded takes the result on the window thread, either from the watcher's
 * finished signal or directly from WaitLoad; m_bLoading ensures that one load is taken once. The
 * selected entry of the hidden zoom list is the single zoom state: buttons, wheel and the browser
 * view's callbacks change it or read it. OnInitDialog must have created the view before a path can
 * be set or a load started.
 */
#include "app/archive/images/CZSKImagePreviewView.h"

#include "app/archive/images/CDlgImageBrowserView.h"
#include "app/archive/images/ImageTemplates.h"
#include "app/archive/images/ZoomSteps.h"
#include "app/shell/CVELMApp.h"
#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"
#include "resources/ArtworkCatalogue.h"

#include <QLabel>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct ToolButton {
    int id;
    int bitmap;
    const char* tooltip;
};

// The position in this table is also the index into m_buttons.
constexpr std::array<ToolButton, 7> kToolButtons = {{
    {CZSKImagePreviewView::IDC_ZOOM_IN, 1095, "放大图象"},
    {CZSKImagePreviewView::IDC_ZOOM_OUT, 1097, "缩小图象"},
    {CZSKImagePreviewView::IDC_BEST_FIT, 1105, "最佳尺寸显示图象"},
    {CZSKImagePreviewView::IDC_ONE_TO_ONE, 1089, "1:1显示图象"},
    {CZSKImagePreviewView::IDC_ROTATE_RIGHT, 1098, "向右90度旋转图象"},
    {CZSKImagePreviewView::IDC_ROTATE_LEFT, 1100, "向左90度旋转图象"},
    {CZSKImagePreviewView::IDC_SAVE_AS, 1103, "图象另存为"},
}};

// The controls of the toolbar, moved together.
constexpr std::array<int, 8> kToolbarControls = {
    CZSKImagePreviewView::IDC_ZOOM_IN,     CZSKImagePreviewView::IDC_ZOOM_OUT,  CZSKImagePreviewView::IDC_BEST_FIT,
    CZSKImagePreviewView::IDC_ONE_TO_ONE,  CZSKImagePreviewView::IDC_SEPARATOR, CZSKImagePreviewView::IDC_ROTATE_RIGHT,
    CZSKImagePreviewView::IDC_ROTATE_LEFT, CZSKImagePreviewView::IDC_SAVE_AS,
};

// Distance from the window's bottom to the lower edge of the coloured band. With a toolbar height
// of 37 the band is 37 - 34 = 3 pixels high.
constexpr int kBandGap = 34;
constexpr int kButtonsBelowView = 9;

} // namespace

CZSKImagePreviewView::CZSKImagePreviewView(QWidget* parent) : ui::Dialog(IDD_IMAGE_PREVIEW_VIEW, parent) {
    RegisterImageTemplates();
    // The watcher lives on the window thread, so the finished signal runs OnLoaded there and not
    // on the worker.
    QObject::connect(&m_loader, &QFutureWatcher<Loaded>::finished, this, [this] { OnLoaded(); });
}

CZSKImagePreviewView::~CZSKImagePreviewView() {
    // The loader must not outlive the view it loads for.
    m_loader.waitForFinished();
}

// A repeated call returns at once; otherwise a second browser view would be created and the zoom
// list filled twice.
bool CZSKImagePreviewView::OnInitDialog() {
    if (m_bInitialised) {
        return true;
    }
    m_bInitialised = true;
    ui::Dialog::OnInitDialog();
    SetTimer(kTimerButtons, 100);
    for (std::size_t i = 0; i < kToolButtons.size(); ++i) {
        CSkinButton& button = m_buttons[i];
        SubclassDlgItem(kToolButtons[i].id, &button);
        button.SetBitmaps(kToolButtons[i].bitmap, resources::kMagentaKey);
        button.SetTooltipText(kToolButtons[i].tooltip);
    }
    SubclassDlgItem(IDC_ZOOM_LIST, &m_cmbZoom);
    m_cmbZoom.setVisible(false);
    if (auto* separator = GetDlgItemAs<QLabel>(IDC_SEPARATOR)) {
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
    }
    m_pView = new CDlgImageBrowserView(this);
    ui::SetControlId(m_pView, IDC_VIEW);
    m_pView->SetZoomSource(&m_zoomSource);
    m_pView->show();
    m_pView->OnInitialUpdate();
    // Best fit goes in first, as entry 0. The entry k after it stands for kZoomPercents[k - 1],
    // the mapping EntryFactor relies on, so the order must not change.
    m_cmbZoom.addItem(QStringLiteral("最佳尺寸"));
    for (int percent : imageview::kZoomPercents) {
        m_cmbZoom.addItem(QString::number(percent) + QStringLiteral("%"));
    }
    m_cmbZoom.setCurrentIndex(imageview::kBestFitEntry);
    // The activated signal comes from a choice by the user, not from setCurrentIndex. SelectEntry
    // therefore centres the image itself.
    QObject::connect(&m_cmbZoom, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (HasImage()) {
            m_pView->CenterImage();
        }
    });
    OnCommandId(IDC_ZOOM_IN, [this] { OnZoomIn(); });
    OnCommandId(IDC_ZOOM_OUT, [this] { OnZoomOut(); });
    OnCommandId(IDC_BEST_FIT, [this] { OnBestFit(); });
    OnCommandId(IDC_ONE_TO_ONE, [this] { OnOneToOne(); });
    OnCommandId(IDC_ROTATE_RIGHT, [this] { m_pView->RotateRight(); });
    OnCommandId(IDC_ROTATE_LEFT, [this] { m_pView->RotateLeft(); });
    OnCommandId(IDC_SAVE_AS, [this] { m_pView->OnSaveAsJpeg(); });
    // OnSize returns early while there is no view, so the layout is done here now that the view
    // exists.
    OnSize(ui::SIZE_RESTORED, width(), height());
    OnTimer(kTimerButtons);
    return true;
}

bool CZSKImagePreviewView::HasImage() const {
    return m_pView && m_pView->GetImage() && !m_pView->GetImage()->IsEmpty();
}

// A list without a selection reports -1, which is read as entry 0, best fit.
int CZSKImagePreviewView::GetZoomEntry() const {
    return std::max(0, m_cmbZoom.currentIndex());
}

double CZSKImagePreviewView::GetZoom() const {
    return imageview::EntryFactor(GetZoomEntry(), m_pView ? m_pView->FitZoom() : 1.0);
}

void CZSKImagePreviewView::SelectEntry(int entry) {
    m_cmbZoom.setCurrentIndex(entry);
    m_pView->CenterImage();
}

// The old factor is stored before the entry changes, because ZoomSource reports it to the browser
// view as the previous zoom while the image is being centred. The other zoom commands keep the
// same order.
void CZSKImagePreviewView::OnZoomIn() {
    if (!HasImage()) {
        return;
    }
    m_dPreviousZoom = GetZoom();
    SelectEntry(imageview::ZoomInEntry(GetZoomEntry(), m_pView->FitZoom()));
}

void CZSKImagePreviewView::OnZoomOut() {
    if (!HasImage()) {
        return;
    }
    m_dPreviousZoom = GetZoom();
    SelectEntry(imageview::ZoomOutEntry(GetZoomEntry(), m_pView->FitZoom()));
}

void CZSKImagePreviewView::OnBestFit() {
    if (!HasImage()) {
        return;
    }
    m_dPreviousZoom = GetZoom();
    SelectEntry(imageview::kBestFitEntry);
}

void CZSKImagePreviewView::OnOneToOne() {
    if (!HasImage()) {
        return;
    }
    m_dPreviousZoom = GetZoom();
    SelectEntry(imageview::kOneToOneEntry);
}

// Polls the state, so loading, closing and zooming need not update each button themselves. Best
// fit and 1:1 are also disabled while their own entry is selected.
void CZSKImagePreviewView::OnTimer(int id) {
    if (id != kTimerButtons) {
        return;
    }
    const bool shown = HasImage();
    for (int button : {IDC_ZOOM_IN, IDC_ZOOM_OUT, IDC_ROTATE_RIGHT, IDC_ROTATE_LEFT, IDC_SAVE_AS}) {
        EnableDlgItem(button, shown);
    }
    EnableDlgItem(IDC_BEST_FIT, shown && GetZoomEntry() != imageview::kBestFitEntry);
    EnableDlgItem(IDC_ONE_TO_ONE, shown && GetZoomEntry() != imageview::kOneToOneEntry);
}

void CZSKImagePreviewView::OnSize(int, int cx, int cy) {
    if (!m_pView) {
        return;
    }
    const int viewBottom = std::max(0, cy - kToolbarHeight);
    m_pView->setGeometry(0, 0, cx, viewBottom);
    QWidget* first = GetDlgItem(IDC_ZOOM_IN);
    QWidget* save = GetDlgItem(IDC_SAVE_AS);
    if (!first || !save) {
        return;
    }
    // The offsets are measured from where the buttons stand now, so a repeated call with the same
    // size moves nothing. For a client area of 1000 x 700 the view ends at 663, the zoom-in button
    // goes to x = (1000 - 208) / 2 = 396 and the save button to y = 663 + 9 = 672. The other
    // controls shift by the same amounts and keep their spacing.
    const int dx = (cx - kToolbarWidth) / 2 - first->x();
    const int dy = viewBottom + kButtonsBelowView - save->y();
    for (int id : kToolbarControls) {
        if (QWidget* control = GetDlgItem(id)) {
            control->move(control->x() + dx, control->y() + dy);
        }
    }
    update();
}

void CZSKImagePreviewView::OnPaint(gdi::Dc& dc) {
    const int h = height();
    dc.FillSolidRect(gdi::Rect(0, h - kToolbarHeight, width(), h - kBandGap), theApp.m_crTheme);
}

void CZSKImagePreviewView::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().y() < 0) {
        OnZoomOut();
    } else {
        OnZoomIn();
    }
    event->accept();
}

// --- loading ---

void CZSKImagePreviewView::SetImagePath(const std::string& path) {
    // The path is stored in the view, so a call made before the view exists has no effect.
    if (m_pView) {
        m_pView->m_strImagePath = path;
    }
}

CZSKImagePreviewView::Loaded CZSKImagePreviewView::LoadImageProc(const std::string& path) {
    // Only decoding happens here; the codecs' messages wait for the window thread.
    Loaded loaded;
    // Must exist before LoadFile runs, so that messages raised while decoding are collected
    // instead of shown from the worker.
    image::DeferredMessages messages;
    auto img = std::make_shared<CHImg>();
    // A picture that cannot be read keeps its failure, which the window thread shows.
    (void)img->LoadFile(path, GetImageFileType(path), false);
    loaded.image = std::move(img);
    loaded.messages = messages.Take();
    return loaded;
}

void CZSKImagePreviewView::StartLoad() {
    if (!m_pView) {
        return;
    }
    // An earlier load is finished and taken first; setFuture would otherwise replace a result
    // nobody had read.
    WaitLoad();
    const std::string path = m_pView->m_strImagePath;
    if (path.empty()) {
        return;
    }
    m_bLoading = true;
    m_loader.setFuture(QtConcurrent::run(&CZSKImagePreviewView::LoadImageProc, path));
}

// Takes the result directly instead of waiting for the finished signal. When that signal arrives
// later, OnLoaded finds m_bLoading cleared and returns.
void CZSKImagePreviewView::WaitLoad() {
    if (!m_bLoading) {
        return;
    }
    m_loader.waitForFinished();
    OnLoaded();
}

void CZSKImagePreviewView::OnLoaded() {
    if (!m_bLoading) {
        return;
    }
    // Cleared before the message boxes below, so a finished signal delivered while one is open
    // cannot take the same result again.
    m_bLoading = false;
    Loaded loaded = m_loader.future().result();
    image::DeferredMessages::ShowAll(loaded.messages);
    // On failure the view is left as it was: an image shown before stays in place.
    if (!loaded.image || loaded.image->IsEmpty()) {
        const std::string reason = loaded.image ? loaded.image->GetLastError() : std::string();
        ui::MessageBox(reason.empty() ? std::string("读取图象失败！") : "读取图象失败！\n" + reason, "提示",
                       ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // The shared result is the loader's; the view gets its own image.
    auto img = std::make_unique<CHImg>(std::move(*loaded.image));
    // The size is read now because SetImage takes over the image on the next step.
    const int w = img->GetDisplayWidth();
    const int h = img->GetDisplayHeight();
    m_pView->SetImage(std::move(img));
    const gdi::Size client = m_pView->ClientSize();
    // Both dimensions must fit: 640 x 480 in a client area of 1000 x 663 switches to 1:1, while
    // 2000 x 600 keeps the entry already selected. OnOneToOne needs HasImage, so SetImage comes
    // first.
    if (client.cx >= w && client.cy >= h) {
        // A picture that fits is shown at its own size.
        OnOneToOne();
    }
    m_pView->UpdateScrollSizes();
    m_pView->RedrawAll();
    OnTimer(kTimerButtons);
}

void CZSKImagePreviewView::CloseImage() {
    // Without the wait, a running load could put its picture into the view after the pages were
    // reset.
    WaitLoad();
    if (m_pView) {
        m_pView->ResetPages();
        m_pView->UpdateScrollSizes();
    }
}

void CZSKImagePreviewView::OnDestroy() {
    WaitLoad();
    KillTimer(kTimerButtons);
}
