#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"

#include <QAbstractButton>
#include <QImage>
#include <array>
#include <string_view>

// The owner-drawn push button of the main program: flat with an Office-like hover highlight, one or
// two bitmaps with a transparent colour, an optional caption, a check-box mode and eight colour slots.
class CSkinButton : public QAbstractButton {
public:
    // Colour slots.
    enum {
        BTNST_COLOR_BK_IN,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_COLOR_FRAME_IN,
        BTNST_COLOR_FRAME_OUT,
        BTNST_MAX_COLORS
    };
    // Result codes.
    enum {
        BTNST_OK = 0,
        BTNST_INVALIDRESOURCE = 1,
        BTNST_FAILEDMASK = 2,
        BTNST_INVALIDINDEX = 3,
        BTNST_INVALIDPRESSEDSTYLE = 6
    };
    // Image alignments.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2 };

    explicit CSkinButton(QWidget* parent = nullptr);
    ~CSkinButton() override;

    int SetBitmaps(int firstId, gdi::COLORREF firstKey, int secondId = 0, gdi::COLORREF secondKey = 0);
    int SetBitmapHandles(const gdi::Bitmap& first, gdi::COLORREF firstKey, const gdi::Bitmap& second = {},
                         gdi::COLORREF secondKey = 0);
    int SetColor(int index, gdi::COLORREF colour, bool repaint = true);
    gdi::COLORREF GetColor(int index) const { return index >= 0 && index < BTNST_MAX_COLORS ? m_colours[index] : 0; }
    int ResetColors(bool repaint = true);
    int SetTooltipText(const char* text, bool activate = true);
    int SetCheck(int state, bool repaint = true);
    int GetCheck() const { return m_check; }
    int SetPressedShift(int style, bool repaint = true);
    int FreeResources(bool destroy = true);
    // Turns the button into a check box that toggles on each click.
    void SetCheckBoxMode(bool on) { m_bIsCheckBox = on; }
    bool IsHover() const { return m_bMouseOnButton; }

    // The check and style messages of a button.
    void OnSetCheckMessage(int value);
    void OnSetStyleMessage(bool defaultPushButton);

    // Public flags the dialogs set after binding.
    bool m_bAlwaysDrawBorder = true;
    bool m_bDrawGrayedWhenDisabled = true;
    int m_ptImageOrgX = 3;
    int m_ptImageOrgY = 3;
    bool m_bIsFlat = true;
    bool m_bDrawTransparent = false;
    bool m_bIsDefault = false;
    std::uint8_t m_byAlign = ST_ALIGN_HORIZ;
    bool m_bDrawBorder = true;
    bool m_bDrawFlatFocus = false;
    bool m_bAlwaysTrack = true;

protected:
    struct DrawState {
        gdi::Rect item;
        bool pressed = false;
        bool focused = false;
        bool disabled = false;
    };
    virtual void DrawFace(gdi::Dc& dc, const DrawState& state, gdi::Rect rect);
    virtual void DrawFrame(gdi::Dc& dc, const DrawState& state, gdi::Rect rect);
    virtual void DrawImage(gdi::Dc& dc, const DrawState& state, bool hasCaption, gdi::Rect& captionRect);
    virtual void DrawCaption(gdi::Dc& dc, const DrawState& state, const std::string& caption, gdi::Rect captionRect);
    void DrawItem(gdi::Dc& dc);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Slot {
        gdi::Bitmap bitmap;
        gdi::COLORREF key = 0;
        QImage prepared; // the bitmap with its transparent colour cleared
    };
    void ClearHover();
    void Repaint();
    // The picture of the disabled button, made from the grayed-bitmap id when first drawn.
    const QImage& DisabledPicture();

    int m_nGrayedBitmapId = 0;
    int m_ptPressedOffsetX = 1;
    int m_ptPressedOffsetY = 1;
    bool m_bMouseOnButton = false;
    bool m_bIsCheckBox = false;
    int m_check = 0;
    std::array<gdi::COLORREF, BTNST_MAX_COLORS> m_colours{};
    std::array<Slot, 2> m_slots;
    QImage m_background;
    QImage m_disabledPicture;
    int m_nDisabledPictureId = 0; // the grayed-bitmap id m_disabledPicture was made from
    std::string m_tooltip;
};
