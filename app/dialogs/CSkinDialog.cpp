/*
 * Gives derived dialogs their common look and mouse and key behaviour. OnInitDialog attaches the
 * close button, whitens the labels and places the button; from then on each paint runs PaintSkin,
 * which draws from back to front: white, title band, caption, bottom band, frame, the decorations
 * of known controls, and last OnDrawExtra. Decorations are looked up by control id, so a derived
 * dialog gets them just by using such an id in its template.
 */
#include "app/dialogs/CSkinDialog.h"

#include "app/controls/CAppFonts.h"
#include "app/controls/DrawHelpers.h"
#include "app/controls/ISearchDropDown.h"
#include "common/draw/CFuncImage.h"
#include "common/widgets/CBufferDC.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/gdi/SysColour.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int kBitmapBottomBand = 142;
constexpr int kBitmapTitleBand = 143;
constexpr int kBitmapCloseHover = 144;
constexpr int kBitmapClose = 145;

constexpr int kSeparatorControl = 1101;
constexpr int kFramedControls[] = {2006, 2007, 1165};
constexpr int kListControls[] = {1065, 1068, 1035};
constexpr int kWarningSwatches[] = {1167, 1168, 1169};
constexpr gdi::COLORREF kLightFrame = gdi::RGB(225, 229, 235);

} // namespace

CSkinDialog::CSkinDialog(int templateId, QWidget* parent) : ui::Dialog(templateId, parent) {}

CSkinDialog::~CSkinDialog() = default;

bool CSkinDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (SubclassDlgItem(IDC_SKIN_CLOSE, &m_btnClose)) {
        // The first bitmap shows under the pointer, the second at rest.
        m_btnClose.SetBitmaps(kBitmapCloseHover, gdi::RGB(0, 0, 0), kBitmapClose, gdi::RGB(145, 0, 0));
        // A click on the button leaves the focus in the field being edited.
        m_btnClose.setFocusPolicy(Qt::NoFocus);
        // Closing by the corner button takes the same path as cancelling, so a derived OnCancel
        // sees it too.
        OnCommandId(IDC_SKIN_CLOSE, [this] { OnCancel(); });
    }
    // Goes through the virtual method, so a derived dialog's own colouring applies here as well.
    // Labels created after this point are not covered.
    for (QLabel* label : findChildren<QLabel*>()) {
        OnCtlColor(label);
    }
    OnSize(ui::SIZE_RESTORED, 0, 0);
    return true;
}

void CSkinDialog::OnCtlColor(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    const int id = ui::ControlId(control);
    // PaintSkin draws the separator and the swatches on the dialog itself; a label filled with
    // white would lie on top and hide them.
    if (label == nullptr || id == kSeparatorControl || id == 1167 || id == 1168 || id == 1169) {
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

void CSkinDialog::OnDrawExtra(gdi::Dc&) {}

void CSkinDialog::OnPaint(gdi::Dc& dc) {
    CBufferDC buffer(dc, GetClientRect());
    PaintSkin(buffer);
}

void CSkinDialog::PaintSkin(gdi::Dc& dc) {
    const gdi::Rect client = GetClientRect();
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kBitmapTitleBand),
                           {client.left, client.top, client.right, client.top + kBandHeight});
    if (!m_strCaption.empty()) {
        // The caption is drawn, but the window manager's task and window lists show the window's own title:
        // the same caption, whenever it was set.
        if (GetWindowText() != m_strCaption) {
            // Set only when it differs, so that repaints do not set the same title again and
            // again.
            SetWindowText(m_strCaption);
        }
        const gdi::Font old = dc.SelectObject(CAppFonts::SmallBold());
        gdi::Rect band{client.left + 5, client.top, client.right, client.top + kBandHeight};
        dc.DrawText(" " + m_strCaption, band, gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        dc.SelectObject(old);
    }
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kBitmapBottomBand),
                           {client.left, client.bottom - kBandHeight, client.right, client.bottom});
    // Right and bottom lie one past the last pixel, so one is taken off to keep the frame visible.
    DrawRectEdges(dc, client.left, client.top, client.right - 1, client.bottom - 1, kFrameColour, 1, kEdgeAll);

    if (QWidget* separator = GetDlgItem(kSeparatorControl)) {
        gdi::Rect r = GetControlRect(separator);
        // However wide the control is in the template, only its leftmost pixel column is drawn.
        r.right = r.left + 1;
        GradientFillRect(dc, r, kLightFrame, gdi::RGB(241, 242, 245), false);
    }
    for (int id : kFramedControls) {
        if (QWidget* w = GetDlgItem(id)) {
            gdi::Rect r = GetControlRect(w);
            // The frame is drawn around the control, not under it, with four pixels of room above
            // and one on the other sides.
            r.InflateRect(1, 4, 1, 1);
            dc.FrameRect(r, gdi::Brush::Solid(kLightFrame));
        }
    }
    for (int id : kListControls) {
        if (QWidget* w = GetDlgItem(id)) {
            gdi::Rect r = GetControlRect(w);
            r.InflateRect(1, 1);
            dc.FrameRect(r, gdi::Brush::Solid(gdi::GetSysColor(gdi::COLOR_BTNSHADOW)));
        }
    }
    // The first swatch decides for all: without 1167 the other two are not painted either.
    if (GetDlgItem(kWarningSwatches[0]) != nullptr) {
        static constexpr gdi::COLORREF kSwatch[3][2] = {
            {gdi::RGB(252, 242, 154), gdi::RGB(239, 220, 49)},
            {gdi::RGB(255, 170, 0), gdi::RGB(255, 115, 0)},
            {gdi::RGB(255, 64, 26), gdi::RGB(215, 0, 0)},
        };
        for (int i = 0; i < 3; ++i) {
            if (QWidget* w = GetDlgItem(kWarningSwatches[i])) {
                GradientFillRect(dc, GetControlRect(w), kSwatch[i][0], kSwatch[i][1], false);
            }
        }
    }
    // Comes last so that a derived dialog can draw over everything above.
    OnDrawExtra(dc);
}

void CSkinDialog::OnSize(int, int, int) {
    if (QWidget* close = GetDlgItem(IDC_SKIN_CLOSE)) {
        // The position follows the current width and not the arguments, which is why OnInitDialog
        // can pass zeros.
        close->move(width() - 25, 6);
    }
}

int CSkinDialog::OnNcHitTest(gdi::Point point) {
    // Reporting the title band as a caption lets the window be dragged by it. The band covers y =
    // 0 to 36; y = 37 is already client area.
    return point.y >= 0 && point.y < kBandHeight && point.x >= 0 && point.x < width() ? ui::HTCAPTION : ui::HTCLIENT;
}

bool CSkinDialog::PreTranslateMessage(QKeyEvent* event) {
    // Enter reaches the focused control as an ordinary key; it never presses the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return false;
    }
    return ui::Dialog::PreTranslateMessage(event);
}

void CSkinDialog::OnDestroy() {
    // Released one by one because clearing a vector promises no order of destruction, and later
    // objects may rely on the order.
    for (auto& owned : m_arrOwned) {
        owned.reset();
    }
    m_arrOwned.clear();
}

void CSkinDialog::OnLButtonUp(gdi::Point) {
    // A click on the dialog's own surface dismisses open search lists at any depth of nesting,
    // without taking a choice from them.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* dropDown = dynamic_cast<ISearchDropDown*>(child)) {
            dropDown->CloseDropDownWithoutChoice();
        }
    }
}
