/*
 * Paints a push button in layers and tracks whether the mouse is over it. The setters fill the
 * picture slots and colours and ask for a repaint; paintEvent then has DrawItem draw background,
 * frame, picture, caption and focus mark into an off-screen buffer. The mouse, focus and change
 * events do no drawing: they set or clear m_bMouseOnButton, which the drawing steps read to choose
 * colours and picture. DrawImage must run before DrawCaption, because it narrows the rectangle
 * left for the text.
 */
#include "common/widgets/CSkinButton.h"

#include "common/draw/CFuncImage.h"
#include "common/widgets/CBufferDC.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/gdi/SysColour.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

namespace {

// How far a disabled picture's greys are faded towards white, in percent: black becomes a light grey.
constexpr int kDisabledFade = 62;

} // namespace

CSkinButton::CSkinButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // An opaque widget is not erased by Qt before painting; paintEvent covers the whole area from
    // its buffer, so erasing would just add flicker.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_bDrawTransparent);
    ResetColors(false);
    // Connected in the constructor, this runs before handlers that dialogs connect directly later,
    // since Qt calls slots in the order of connection. Such a handler therefore reads the new
    // state from GetCheck. The mode is looked up at each click, so SetCheckBoxMode can be called
    // at any time.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        if (m_bIsCheckBox) {
            m_check = m_check ? 0 : 1;
            Repaint();
        }
    });
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::Repaint() {
    update();
}

int CSkinButton::SetBitmaps(int firstId, gdi::COLORREF firstKey, int secondId, gdi::COLORREF secondKey) {
    // The id is kept because DisabledPicture loads the bitmap again from it when a disabled button
    // is first drawn.
    m_nGrayedBitmapId = firstId;
    const gdi::Bitmap first = gdi::LoadBitmap(firstId);
    const gdi::Bitmap second = secondId != 0 ? gdi::LoadBitmap(secondId) : gdi::Bitmap();
    return SetBitmapHandles(first, firstKey, second, secondKey);
}

int CSkinButton::SetBitmapHandles(const gdi::Bitmap& first, gdi::COLORREF firstKey, const gdi::Bitmap& second,
                                  gdi::COLORREF secondKey) {
    // Both slots are emptied first, so a second picture from an earlier call cannot stay beside a
    // new first one. A null first bitmap leaves the button without pictures, even when a second is
    // given, and still answers BTNST_OK.
    FreeResources();
    if (first.IsNull()) {
        Repaint();
        return BTNST_OK;
    }
    // The transparent colour is cleared here once, so painting can draw the prepared image
    // directly.
    m_slots[0] = {first, firstKey, first.WithTransparentColour(firstKey)};
    if (!second.IsNull()) {
        m_slots[1] = {second, secondKey, second.WithTransparentColour(secondKey)};
    }
    Repaint();
    return BTNST_OK;
}

int CSkinButton::SetColor(int index, gdi::COLORREF colour, bool repaint) {
    if (index < 0 || index >= BTNST_MAX_COLORS) {
        return BTNST_INVALIDINDEX;
    }
    m_colours[index] = colour;
    if (repaint) {
        Repaint();
    }
    return BTNST_OK;
}

// Overwrites every slot, including colours given through SetColor, so a caller with its own
// colours must set them again afterwards. The hover background and both frame colours are fixed;
// the rest are read from the system at the time of the call.
int CSkinButton::ResetColors(bool repaint) {
    m_colours[BTNST_COLOR_BK_IN] = 0xE2D2CB;
    m_colours[BTNST_COLOR_FG_IN] = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
    m_colours[BTNST_COLOR_BK_OUT] = gdi::GetSysColor(gdi::COLOR_BTNFACE);
    m_colours[BTNST_COLOR_FG_OUT] = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
    m_colours[BTNST_COLOR_BK_FOCUS] = gdi::GetSysColor(gdi::COLOR_BTNFACE);
    m_colours[BTNST_COLOR_FG_FOCUS] = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
    m_colours[BTNST_COLOR_FRAME_IN] = 0x6A240A;
    m_colours[BTNST_COLOR_FRAME_OUT] = 0x808080;
    if (repaint) {
        Repaint();
    }
    return BTNST_OK;
}

int CSkinButton::SetTooltipText(const char* text, bool activate) {
    // Null leaves the present tooltip as it is. With activate false the text is stored but the
    // shown tooltip is emptied.
    if (text == nullptr) {
        return BTNST_OK;
    }
    m_tooltip = text;
    setToolTip(activate ? QString::fromStdString(m_tooltip) : QString());
    return BTNST_OK;
}

int CSkinButton::SetCheck(int state, bool repaint) {
    // Outside check-box mode the call changes nothing, yet answers BTNST_OK.
    if (m_bIsCheckBox) {
        m_check = state != 0 ? 1 : 0;
        if (repaint) {
            Repaint();
        }
    }
    return BTNST_OK;
}

void CSkinButton::OnSetCheckMessage(int value) {
    // Values 1 and 2 both count as checked and anything else as unchecked, so 3 clears the check
    // here, whereas SetCheck(3) would set it.
    SetCheck(value == 1 || value == 2 ? 1 : 0, true);
}

void CSkinButton::OnSetStyleMessage(bool defaultPushButton) {
    m_bIsDefault = defaultPushButton;
    Repaint();
}

int CSkinButton::SetPressedShift(int style, bool repaint) {
    if (style == 0) {
        m_ptPressedOffsetX = 1;
        m_ptPressedOffsetY = 1;
    } else if (style == 1) {
        m_ptPressedOffsetX = 0;
        m_ptPressedOffsetY = 2;
    } else {
        // An unknown style returns before the repaint and leaves the offsets as they were.
        return BTNST_INVALIDPRESSEDSTYLE;
    }
    if (repaint) {
        Repaint();
    }
    return BTNST_OK;
}

int CSkinButton::FreeResources(bool /*destroy*/) {
    m_slots = {};
    return BTNST_OK;
}

// ---- painting ----

void CSkinButton::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    // The buffer is declared after dc and so destroyed before it: its destructor copies the
    // finished picture while dc is still alive.
    CBufferDC buffer(dc, {0, 0, width(), height()});
    DrawItem(buffer);
}

void CSkinButton::DrawItem(gdi::Dc& dc) {
    DrawState state;
    state.item = {0, 0, width(), height()};
    // A checked check box counts as pressed for as long as it is checked, which gives it the
    // pressed face, frame and picture.
    state.pressed = m_bIsCheckBox ? (isDown() || m_check == 1) : isDown();
    state.focused = hasFocus();
    state.disabled = !isEnabled();
    dc.SelectObject(gdi::Font::FromQFont(font()));
    dc.SetBkMode(gdi::TRANSPARENT);
    if (m_bDrawTransparent && parentWidget() != nullptr) {
        // The parent's background is rendered once and reused until a palette change empties it.
        // DrawWindowBackground without DrawChildren keeps this button out of the rendering, which
        // would otherwise paint it recursively.
        if (m_background.isNull()) {
            m_background = QImage(size(), QImage::Format_RGB32);
            m_background.fill(Qt::white);
            parentWidget()->render(&m_background, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
        dc.DrawImage(state.item, m_background);
    } else {
        DrawFace(dc, state, state.item);
    }
    DrawFrame(dc, state, state.item);
    const std::string caption = text().toStdString();
    // DrawImage takes this rectangle by reference and cuts the picture's room from it, so the
    // caption lands beside or below the picture.
    gdi::Rect captionRect = state.item;
    if (!m_slots[0].bitmap.IsNull()) {
        dc.SetBkColor(0xFFFFFF);
        DrawImage(dc, state, !caption.empty(), captionRect);
    }
    if (!caption.empty()) {
        DrawCaption(dc, state, caption, captionRect);
    }
    // A flat button shows the focus mark only when m_bDrawFlatFocus is set.
    if ((!m_bIsFlat || m_bDrawFlatFocus) && state.focused) {
        gdi::Rect focus = state.item;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(focus);
    }
}

void CSkinButton::DrawFace(gdi::Dc& dc, const DrawState& state, gdi::Rect rect) {
    // The black outline takes one pixel on each side; rect is a copy, so shrinking it does not
    // move the frame or picture drawn later.
    if (!m_bIsFlat && (state.focused || m_bIsDefault)) {
        dc.FrameRect(rect, gdi::Brush::Solid(0));
        rect.DeflateRect(1, 1);
    }
    gdi::COLORREF face = m_colours[BTNST_COLOR_BK_OUT];
    // Hover and press win over focus, and focus over the resting colour; DrawCaption chooses the
    // text colour in the same order.
    if (m_bMouseOnButton || state.pressed) {
        face = m_colours[BTNST_COLOR_BK_IN];
    } else if (state.focused) {
        face = m_colours[BTNST_COLOR_BK_FOCUS];
    }
    dc.FillSolidRect(rect, face);
}

void CSkinButton::DrawFrame(gdi::Dc& dc, const DrawState& state, gdi::Rect rect) {
    // With m_bAlwaysDrawBorder off, the frame appears only while the mouse is over the button.
    if (!m_bAlwaysDrawBorder && !m_bMouseOnButton) {
        return;
    }
    if (state.pressed) {
        if (!m_bIsFlat) {
            dc.FrameRect(rect, gdi::Brush::Solid(gdi::GetSysColor(gdi::COLOR_BTNSHADOW)));
        } else if (m_bDrawBorder) {
            dc.FrameRect(rect, gdi::Brush::Solid(m_colours[BTNST_COLOR_FRAME_IN]));
        }
        return;
    }
    if (m_bIsFlat) {
        const gdi::COLORREF c =
            (m_bMouseOnButton && m_bDrawBorder) ? m_colours[BTNST_COLOR_FRAME_IN] : m_colours[BTNST_COLOR_FRAME_OUT];
        dc.FrameRect(rect, gdi::Brush::Solid(c));
        return;
    }
    // Raised edge: light outside on the left and top, dark outside on the right and bottom.
    dc.Draw3dRect(rect, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT), gdi::GetSysColor(gdi::COLOR_3DDKSHADOW));
    rect.DeflateRect(1, 1);
    dc.Draw3dRect(rect, gdi::GetSysColor(gdi::COLOR_3DLIGHT), gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
}

void CSkinButton::DrawImage(gdi::Dc& dc, const DrawState& state, bool hasCaption, gdi::Rect& captionRect) {
    // The second picture is the resting one: a check box shows it while unchecked and not held
    // down, a push button while neither pressed nor hovered. Without a second bitmap the first
    // serves all states.
    const bool useSecond =
        !m_slots[1].bitmap.IsNull() && (m_bIsCheckBox ? !state.pressed : (!state.pressed && !m_bMouseOnButton));
    const Slot& slot = m_slots[useSecond ? 1 : 0];
    const int iw = slot.bitmap.Width();
    const int ih = slot.bitmap.Height();
    const gdi::Rect client = state.item;
    int x = 0;
    int y = 0;
    switch (m_byAlign) {
    case ST_ALIGN_VERT:
        x = (client.Width() - iw) / 2;
        if (hasCaption) {
            y = m_ptImageOrgY;
            captionRect.top += ih;
        } else {
            y = (client.Height() - ih) / 2;
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        y = (client.Height() - ih) / 2;
        if (hasCaption) {
            captionRect.left = m_ptImageOrgX;
            // Width() is read after left has moved. For a client 100 wide, a picture of 16 and an
            // offset of 3: left is 3, the width 97, right 3 + 97 - 16 - 3 = 81, which is also the
            // picture's x below, so text and picture meet without overlapping.
            captionRect.right = captionRect.left + captionRect.Width() - iw - m_ptImageOrgX;
            x = client.right - iw - m_ptImageOrgX;
        } else {
            x = (client.Width() - iw) / 2;
        }
        break;
    default:
        y = (client.Height() - ih) / 2;
        if (hasCaption) {
            x = m_ptImageOrgX;
            // A picture 16 wide at offset 3 leaves the caption starting at 19.
            captionRect.left += iw + m_ptImageOrgX;
        } else {
            x = (client.Width() - iw) / 2;
        }
        break;
    }
    // A check box is not shifted, because its pressed state can last and the picture would stay
    // displaced.
    if (state.pressed && !m_bIsCheckBox) {
        x += m_ptPressedOffsetX;
        y += m_ptPressedOffsetY;
    }
    if (state.disabled && m_bDrawGrayedWhenDisabled) {
        if (const QImage& picture = DisabledPicture(); !picture.isNull()) {
            dc.DrawImage({x, y, x + picture.width(), y + picture.height()}, picture);
        }
        return;
    }
    dc.DrawImage({x, y, x + iw, y + ih}, slot.prepared);
}

const QImage& CSkinButton::DisabledPicture() {
    // Both ids start at 0, so a button without a bitmap id gets the null image at once.
    if (m_nDisabledPictureId == m_nGrayedBitmapId) {
        return m_disabledPicture;
    }
    // The id is noted before loading, so a bitmap that fails to load is not tried again at each
    // paint.
    m_nDisabledPictureId = m_nGrayedBitmapId;
    m_disabledPicture = QImage();
    const gdi::Bitmap bitmap = m_nGrayedBitmapId != 0 ? gdi::LoadBitmap(m_nGrayedBitmapId) : gdi::Bitmap();
    if (bitmap.IsNull()) {
        return m_disabledPicture;
    }
    // The grey copy alone is no disabled look for the program's dark pictures (the grey of black is black): the
    // greys are faded towards white, and the transparent colour stays transparent so that the face shows.
    QImage picture = CFuncImage::GrayedCopy(bitmap).Image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (bitmap.GetPixel(x, y) == gdi::kMagenta) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // In a grey pixel the three channels are equal, so red gives the level. Fading moves
            // it 62 percent of the way to white: 0 becomes 158, 100 becomes 196 and 255 stays 255.
            const int level = qRed(line[x]);
            const int faded = level + (255 - level) * kDisabledFade / 100;
            line[x] = qRgb(faded, faded, faded);
        }
    }
    m_disabledPicture = std::move(picture);
    return m_disabledPicture;
}

void CSkinButton::DrawCaption(gdi::Dc& dc, const DrawState& state, const std::string& caption, gdi::Rect rect) {
    if (state.pressed && !m_bIsCheckBox) {
        rect.OffsetRect(m_ptPressedOffsetX, m_ptPressedOffsetY);
    }
    gdi::Rect measured = rect;
    // DT_CALCRECT draws nothing; it sets measured to the size of the wrapped text.
    dc.DrawText(caption, measured, gdi::DT_WORDBREAK | gdi::DT_CENTER | gdi::DT_CALCRECT);
    const int dx = (rect.Width() - measured.Width()) / 2;
    const int dy = (rect.Height() - measured.Height()) / 2;
    // Subtracting measured's own corner makes the result independent of where measuring left it:
    // with rect.left 19, a width of 100 and text 40 wide, dx is 30 and the text starts at 49.
    measured.OffsetRect(rect.left - measured.left + dx, rect.top - measured.top + dy);
    if (state.disabled) {
        // The light copy goes down first, one pixel right and below; the dark text then covers it,
        // leaving a light rim that looks engraved. The reverse order would spoil the dark letters.
        gdi::Rect shifted = measured;
        shifted.OffsetRect(1, 1);
        dc.SetTextColor(gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
        dc.DrawText(caption, shifted, gdi::DT_WORDBREAK | gdi::DT_CENTER);
        dc.SetTextColor(gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
        dc.DrawText(caption, measured, gdi::DT_WORDBREAK | gdi::DT_CENTER);
        return;
    }
    gdi::COLORREF colour = m_colours[BTNST_COLOR_FG_OUT];
    if (m_bMouseOnButton || state.pressed) {
        colour = m_colours[BTNST_COLOR_FG_IN];
    } else if (state.focused) {
        colour = m_colours[BTNST_COLOR_FG_FOCUS];
    }
    dc.SetTextColor(colour);
    dc.DrawText(caption, measured, gdi::DT_WORDBREAK | gdi::DT_CENTER);
}

// ---- hover ----

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // A drag that began elsewhere does not light the button up, and a raised or disabled button
    // takes no hover at all.
    if (((event->buttons() & Qt::LeftButton) && !m_bMouseOnButton) || !m_bIsFlat || !isEnabled()) {
        return;
    }
    const bool reference = m_bAlwaysTrack || isActiveWindow();
    if (rect().contains(event->position().toPoint()) && reference) {
        if (!m_bMouseOnButton) {
            m_bMouseOnButton = true;
            Repaint();
        }
        return;
    }
    // During a press Qt keeps sending moves from outside the button, so the highlight is cleared
    // here. It then stays off, even if the pointer comes back, until the left button is released.
    ClearHover();
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // A disabled button takes no hover, as it takes no click.
    if (!m_bIsFlat || !isEnabled() || ((QGuiApplication::mouseButtons() & Qt::LeftButton) && !m_bMouseOnButton)) {
        return;
    }
    // With m_bAlwaysTrack off, hover is shown just in the active window, as in mouseMoveEvent.
    if (m_bAlwaysTrack || isActiveWindow()) {
        m_bMouseOnButton = true;
        Repaint();
    }
}

void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click counts as one more press.
    mousePressEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    ClearHover();
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    ClearHover();
}

void CSkinButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (!isActiveWindow()) {
            ClearHover();
        }
        break;
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            if (hasFocus() && parentWidget() != nullptr) {
                QWidget* next = nextInFocusChain();
                // The focus chain is a ring, so the walk ends at this button if no other widget in
                // the window can take the focus; the parent then gets it.
                while (next != this && !(next->isEnabled() && next->isVisible() && next->focusPolicy() != Qt::NoFocus &&
                                         next->window() == window())) {
                    next = next->nextInFocusChain();
                }
                (next != this ? next : parentWidget())->setFocus(Qt::TabFocusReason);
            }
            ClearHover();
        }
        break;
    case QEvent::ApplicationPaletteChange:
        // Emptying the image makes the next transparent paint render the parent again in its new
        // colours.
        m_background = QImage();
        ResetColors(true);
        break;
    default:
        break;
    }
}

void CSkinButton::ClearHover() {
    // Repaints only when a highlight was really showing, so the several events that call this cost
    // nothing otherwise.
    if (m_bIsFlat && m_bMouseOnButton) {
        m_bMouseOnButton = false;
        Repaint();
    }
}
