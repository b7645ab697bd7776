#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Constants.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Geometry.h"
#include "platform/gdi/Pen.h"

#include <QPainter>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QPaintDevice;

namespace gdi {

struct TextMetrics {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

// The objects selected into a context at one moment, to put them all back in one step.
struct Selection {
    Pen pen;
    Brush brush;
    Font font;
};

// A device context over a QPainter: on a widget during its paint, an off-screen image or a printer.
// The drawing code of the system writes against it as it would against the platform's contexts:
// objects are selected and handed back, colours are 0x00BBGGRR, rectangles exclude their right and
// bottom edge, lines exclude their last point, and logical units are pixels unless a mapping mode with
// extents or origins says otherwise. Operations never throw; those that can fail answer false (or the
// value the platform answers on failure).
class Dc {
public:
    // Begins a painter of its own on the device (a widget inside its paint event, a QImage, a QPrinter).
    explicit Dc(QPaintDevice* device);
    // Draws through a painter someone else began; the painter's state is restored at the end.
    explicit Dc(QPainter& painter);
    virtual ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    bool IsValid() const;
    bool IsPrinting() const;
    QPainter& Painter() { return *m_painter; }
    QPaintDevice* Device() const;
    // The pixels behind the context when they can be read (images and off-screen contexts), else null.
    const QImage* SourceImage() const { return m_image; }

    // Objects. Each Select hands back the object it displaced.
    Pen SelectObject(const Pen& pen);
    Brush SelectObject(const Brush& brush);
    Font SelectObject(const Font& font);
    const Pen& GetCurrentPen() const { return m_state.selection.pen; }
    const Brush& GetCurrentBrush() const { return m_state.selection.brush; }
    const Font& GetCurrentFont() const { return m_state.selection.font; }
    Selection GetSelection() const { return m_state.selection; }
    void SetSelection(const Selection& selection);

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_state.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_state.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_state.textAlign; }
    int SetROP2(int rop);
    int GetROP2() const { return m_state.rop2; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_state.stretchMode; }

    // Mapping from logical to device units.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    Point SetWindowOrg(int x, int y);
    Point SetViewportOrg(int x, int y);
    Point OffsetViewportOrg(int dx, int dy);
    Point GetWindowOrg() const { return m_state.windowOrg; }
    Point GetViewportOrg() const { return m_state.viewportOrg; }
    Size SetWindowExt(int cx, int cy);
    Size SetViewportExt(int cx, int cy);
    Point LPtoDP(Point p) const;
    Point DPtoLP(Point p) const;
    Rect LPtoDP(const Rect& r) const;
    Rect DPtoLP(const Rect& r) const;

    int SaveDC();
    // Restores the state saved by SaveDC; -1 restores the latest.
    bool RestoreDC(int saved);

    // Lines and shapes with the current pen, filled with the current brush.
    Point MoveTo(int x, int y);
    Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(Point p) { return LineTo(p.x, p.y); }
    Point GetCurrentPosition() const { return m_state.current; }
    bool Polyline(const std::vector<Point>& points);
    bool Polygon(const std::vector<Point>& points);
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const Rect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool Ellipse(int l, int t, int r, int b);
    bool Ellipse(const Rect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    bool RoundRect(const Rect& r, int ellipseWidth, int ellipseHeight);

    // Fills that ignore the current pen.
    void FillRect(const Rect& r, const Brush& brush);
    void FillSolidRect(const Rect& r, COLORREF colour);
    void FrameRect(const Rect& r, const Brush& brush);
    void InvertRect(const Rect& r);
    void Draw3dRect(const Rect& r, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(const Rect& r);
    bool PatBlt(int x, int y, int w, int h, unsigned rop);

    // Pixels: readable only where the context has pixels (images, off-screen contexts).
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF colour);

    // Text in the current font and text colour; the background mode decides whether the text's cells
    // are filled with the background colour first.
    // Answers the height of the text drawn (with DT_VCENTER or DT_BOTTOM, the offset from the top to
    // the bottom of the text); with DT_CALCRECT draws nothing and sets the rectangle's right and bottom.
    int DrawText(std::string_view text, Rect& rect, unsigned format);
    int DrawText(std::string_view text, const Rect& rect, unsigned format) {
        Rect r = rect;
        return DrawText(text, r, format);
    }
    bool TextOut(int x, int y, std::string_view text);
    bool ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text);
    Size GetTextExtent(std::string_view text) const;
    TextMetrics GetTextMetrics() const;

    // Constant-opacity fill (0 leaves the rectangle, 255 paints the colour).
    void AlphaFill(const Rect& r, COLORREF colour, int opacity);
    // Two-colour gradient, top to bottom or, with the flag, left to right.
    void GradientFill(const Rect& r, COLORREF first, COLORREF second, bool horizontal);

    // Blits from a context that has pixels. With a raster operation other than a copy the destination
    // must be an image; elsewhere the blit falls back to a copy.
    bool BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, unsigned rop = SRCCOPY);
    bool StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, unsigned rop = SRCCOPY);
    bool TransparentBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, COLORREF key);
    bool AlphaBlend(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, int opacity,
                    bool perPixelAlpha = false);

    // Bitmaps directly, in their own size or stretched, optionally with one colour transparent.
    void DrawBitmap(int x, int y, const Bitmap& bitmap);
    void DrawBitmap(int x, int y, const Bitmap& bitmap, const Rect& source);
    void StretchBitmap(const Rect& dest, const Bitmap& bitmap);
    void DrawBitmapTransparent(const Rect& dest, const Bitmap& bitmap, COLORREF key);
    void DrawBitmapTransparent(int x, int y, const Bitmap& bitmap, COLORREF key);
    // Fills the rectangle with copies of the bitmap laid from the origin.
    void TileBitmap(const Rect& r, const Bitmap& bitmap, Point origin);
    void DrawImage(const Rect& dest, const QImage& image);

    // Clipping, in logical units; results are NULLREGION, SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
    int IntersectClipRect(const Rect& r);
    int ExcludeClipRect(const Rect& r);
    int SelectClipRect(const Rect* r);
    int GetClipBox(Rect& r) const;
    bool RectVisible(const Rect& r) const;

    int GetDeviceCaps(int index) const;

protected:
    Dc();
    void Begin(QPaintDevice* device);
    void End();

private:
    struct State {
        Selection selection;
        COLORREF textColour = 0;
        COLORREF bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        int stretchMode = BLACKONWHITE;
        int mapMode = MM_TEXT;
        Point windowOrg;
        Point viewportOrg;
        Size windowExt{1, 1};
        Size viewportExt{1, 1};
        Point current;
    };

    void ApplyTransform();
    QPen MakePen() const;
    QBrush MakeBrush(const Brush& brush) const;
    void WithLineRop(const std::function<void()>& draw);
    QRect DeviceRectOf(const Rect& r) const;
    void DrawTextLine(const QString& line, double x, double top, int mnemonicAt);
    Rect DeviceBounds() const;

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    const QImage* m_image = nullptr;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace gdi
