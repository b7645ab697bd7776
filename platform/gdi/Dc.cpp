/*
 * Carries out GDI-style drawing calls on a QPainter. The pen, brush, font, colours, modes, mapping
 * and current position live in m_state; setters change that state, and drawing calls turn it into
 * Qt pens, brushes and coordinates at the moment they draw. Mapping is the exception: a change
 * goes to the painter's world transform at once. SaveDC and RestoreDC move m_state and the
 * painter's own stack together. m_image is set when the target is a QImage and lets GetPixel read
 * back. The painter is owned after Begin and borrowed when one is passed in.
 */
#include "platform/gdi/Dc.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {
namespace {

// The high byte of the colour is ignored and opacity comes from alpha alone, so CLR_AUTOMATIC
// (0xFF000000) turns into opaque black.
QColor ToQColor(COLORREF c, int alpha = 255) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

// Text is taken as UTF-8. The size is passed along because a string_view need not end in a zero.
QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Codes not listed, SRCCOPY among them, replace the destination pixels, alpha included.
QPainter::CompositionMode ModeOfRop(unsigned rop) {
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        return QPainter::CompositionMode_Source;
    }
}

// Callers use Qt's raster operations on these device types and otherwise draw plainly or refuse,
// as on a printer. A null device answers false.
bool IsRasterDevice(const QPaintDevice* device) {
    return device != nullptr && (device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
                                 device->devType() == QInternal::Pixmap);
}

// Text with "&" prefixes: "&&" is one "&", "&x" underlines x. Answers the index of the underlined
// character in the cleaned text, or -1.
QString StripPrefix(const QString& in, int& mnemonicAt) {
    QString out;
    mnemonicAt = -1;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == QLatin1Char('&') && i + 1 < in.size()) {
            ++i;
            // The first mnemonic wins. Its index is the length of the output before the character
            // is added, so it counts in the cleaned text: "A&&B &C" becomes "A&B C" with index 4.
            if (in[i] != QLatin1Char('&') && mnemonicAt < 0) {
                mnemonicAt = static_cast<int>(out.size());
            }
        } else if (in[i] == QLatin1Char('&')) {
            // A single "&" at the very end has no character to underline and is dropped.
            continue;
        }
        out += in[i];
    }
    return out;
}

QString ExpandTabs(const QString& line) {
    QString out;
    for (QChar c : line) {
        if (c == QLatin1Char('\t')) {
            // Runs at least once, so a tab that already stands on a stop moves on to the next:
            // "ab" plus a tab reaches column 8, and a tab at column 8 reaches 16.
            do {
                out += QLatin1Char(' ');
            } while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

Dc::Dc() = default;

Dc::Dc(QPaintDevice* device) {
    Begin(device);
}

// The painter stays the caller's and must outlive this object. Its state is saved first because
// ApplyTransform replaces its world transform; End brings the old one back.
Dc::Dc(QPainter& painter) : m_painter(&painter) {
    m_painter->save();
    if (m_painter->device() && m_painter->device()->devType() == QInternal::Image) {
        m_image = static_cast<const QImage*>(m_painter->device());
    }
    ApplyTransform();
}

Dc::~Dc() {
    End();
}

void Dc::Begin(QPaintDevice* device) {
    // A null device leaves the context without a painter. Drawing calls then return early, while
    // selecting objects and measuring text still work.
    if (device == nullptr) {
        return;
    }
    m_ownPainter = std::make_unique<QPainter>();
    // On failure the painter is dropped again, so IsValid answers false and no half-open painter
    // is left behind.
    if (!m_ownPainter->begin(device)) {
        m_ownPainter.reset();
        return;
    }
    m_painter = m_ownPainter.get();
    if (device->devType() == QInternal::Image) {
        m_image = static_cast<const QImage*>(device);
    }
    // Shapes are drawn without smoothing so that one-pixel lines keep their full colour; text is
    // smoothed.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Mapping values set before there was a painter reach it here.
    ApplyTransform();
}

// An owned painter is ended and destroyed; a borrowed one gets a single restore, the partner of
// the save in the constructor, so levels opened with SaveDC must be closed before. Clearing both
// pointers makes a second call, such as the one from the destructor, do nothing.
void Dc::End() {
    if (m_ownPainter) {
        if (m_ownPainter->isActive()) {
            m_ownPainter->end();
        }
        m_ownPainter.reset();
    } else if (m_painter != nullptr) {
        m_painter->restore();
    }
    m_painter = nullptr;
    m_image = nullptr;
}

bool Dc::IsValid() const {
    return m_painter != nullptr && m_painter->isActive();
}

QPaintDevice* Dc::Device() const {
    return m_painter ? m_painter->device() : nullptr;
}

bool Dc::IsPrinting() const {
    return Device() != nullptr && Device()->devType() == QInternal::Printer;
}

// ---- objects and modes ----

Pen Dc::SelectObject(const Pen& pen) {
    // The old object is handed back by value so that the caller can select it again afterwards.
    // The painter is not touched: MakePen reads the selection at the next drawing call.
    Pen old = m_state.selection.pen;
    m_state.selection.pen = pen;
    return old;
}

Brush Dc::SelectObject(const Brush& brush) {
    Brush old = m_state.selection.brush;
    m_state.selection.brush = brush;
    return old;
}

Font Dc::SelectObject(const Font& font) {
    Font old = m_state.selection.font;
    m_state.selection.font = font;
    return old;
}

void Dc::SetSelection(const Selection& selection) {
    m_state.selection = selection;
}

COLORREF Dc::SetTextColor(COLORREF colour) {
    // Keeps the low 24 bits, so a marker in the high byte is lost: CLR_AUTOMATIC is stored as 0,
    // black.
    return std::exchange(m_state.textColour, colour & 0xFFFFFF);
}

COLORREF Dc::SetBkColor(COLORREF colour) {
    return std::exchange(m_state.bkColour, colour & 0xFFFFFF);
}

int Dc::SetBkMode(int mode) {
    // An unknown mode changes nothing and gives 0, which is neither of the two modes and so tells
    // the caller of the failure.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    return std::exchange(m_state.bkMode, mode);
}

unsigned Dc::SetTextAlign(unsigned align) {
    return std::exchange(m_state.textAlign, align);
}

int Dc::SetROP2(int rop) {
    return std::exchange(m_state.rop2, rop);
}

int Dc::SetStretchBltMode(int mode) {
    return std::exchange(m_state.stretchMode, mode);
}

// ---- mapping ----

void Dc::ApplyTransform() {
    // Without an active painter the values just wait in m_state; Begin calls this again once there
    // is one.
    if (!IsValid()) {
        return;
    }
    const State& s = m_state;
    double sx = 1.0;
    double sy = 1.0;
    if (s.mapMode == MM_ANISOTROPIC || s.mapMode == MM_ISOTROPIC) {
        // The scale is device units per logical unit: a viewport extent of 200 over a window
        // extent of 100 gives 2. A zero window extent counts as scale 1 to avoid the division.
        sx = s.windowExt.cx != 0 ? static_cast<double>(s.viewportExt.cx) / s.windowExt.cx : 1.0;
        sy = s.windowExt.cy != 0 ? static_cast<double>(s.viewportExt.cy) / s.windowExt.cy : 1.0;
        if (s.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale so that the window fits and keeps its proportions,
            // while each keeps its own direction: 2 and -0.5 become 0.5 and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
    }
    QTransform t;
    // Qt applies the last step to a point first, so this computes (p - windowOrg) * scale +
    // viewportOrg. With window origin 5, scale 2 and viewport origin 10, logical 15 lands on 30.
    // Swapping the steps would scale the viewport origin too.
    t.translate(s.viewportOrg.x, s.viewportOrg.y);
    t.scale(sx, sy);
    t.translate(-s.windowOrg.x, -s.windowOrg.y);
    m_painter->setWorldTransform(t);
}

int Dc::SetMapMode(int mode) {
    // Other mapping modes are refused with 0 and the current one stays.
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC) {
        return 0;
    }
    int old = std::exchange(m_state.mapMode, mode);
    ApplyTransform();
    return old;
}

Point Dc::SetWindowOrg(int x, int y) {
    Point old = std::exchange(m_state.windowOrg, Point{x, y});
    ApplyTransform();
    return old;
}

Point Dc::SetViewportOrg(int x, int y) {
    Point old = std::exchange(m_state.viewportOrg, Point{x, y});
    ApplyTransform();
    return old;
}

Point Dc::OffsetViewportOrg(int dx, int dy) {
    // Goes through SetViewportOrg, so the transform is renewed and the old origin is the result.
    return SetViewportOrg(m_state.viewportOrg.x + dx, m_state.viewportOrg.y + dy);
}

Size Dc::SetWindowExt(int cx, int cy) {
    Size old = m_state.windowExt;
    // Extents count in the scaled modes alone, so SetMapMode has to come first; in MM_TEXT the
    // call is ignored. Zero is refused as well, because a scale cannot be formed from it.
    if (m_state.mapMode == MM_TEXT || cx == 0 || cy == 0) {
        return old;
    }
    m_state.windowExt = {cx, cy};
    ApplyTransform();
    return old;
}

Size Dc::SetViewportExt(int cx, int cy) {
    Size old = m_state.viewportExt;
    if (m_state.mapMode == MM_TEXT || cx == 0 || cy == 0) {
        return old;
    }
    m_state.viewportExt = {cx, cy};
    ApplyTransform();
    return old;
}

Point Dc::LPtoDP(Point p) const {
    // Without a painter there is no transform, and points pass through unchanged.
    if (!m_painter) {
        return p;
    }
    // Uses the painter's transform rather than m_state, so it agrees with what is drawn. Results
    // are rounded to the nearest whole unit, so going there and back under a scale can be off by a
    // little.
    QPointF d = m_painter->worldTransform().map(QPointF(p.x, p.y));
    return {static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))};
}

Point Dc::DPtoLP(Point p) const {
    if (!m_painter) {
        return p;
    }
    QPointF l = m_painter->worldTransform().inverted().map(QPointF(p.x, p.y));
    return {static_cast<int>(std::lround(l.x())), static_cast<int>(std::lround(l.y()))};
}

Rect Dc::LPtoDP(const Rect& r) const {
    // Corners are mapped one by one and not put in order: with a negative scale, left can come out
    // greater than right.
    Point a = LPtoDP(Point{r.left, r.top});
    Point b = LPtoDP(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

Rect Dc::DPtoLP(const Rect& r) const {
    Point a = DPtoLP(Point{r.left, r.top});
    Point b = DPtoLP(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

int Dc::SaveDC() {
    if (!IsValid()) {
        return 0;
    }
    // The painter's stack holds the clip and transform, m_saved holds the rest. Both must grow and
    // shrink together, or RestoreDC would pair a state with the wrong clip.
    m_painter->save();
    m_saved.push_back(m_state);
    // The level counts from 1, which leaves 0 free to report failure.
    return static_cast<int>(m_saved.size());
}

bool Dc::RestoreDC(int saved) {
    if (!IsValid() || m_saved.empty()) {
        return false;
    }
    const int count = static_cast<int>(m_saved.size());
    // Negative numbers count back from the newest level: with three saved, -1 means level 3 and -3
    // means level 1. Zero and levels that do not exist are refused below.
    const int target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count) {
        return false;
    }
    // Restoring a level also drops those saved after it: with three saved, RestoreDC(1) takes
    // three steps and leaves the stack empty. The painter's restore brings the transform back, so
    // ApplyTransform is not needed.
    while (static_cast<int>(m_saved.size()) >= target) {
        m_state = m_saved.back();
        m_saved.pop_back();
        m_painter->restore();
    }
    return true;
}

// ---- pens and brushes in Qt terms ----

QPen Dc::MakePen() const {
    const Pen& pen = m_state.selection.pen;
    if (pen.IsNull()) {
        return QPen(Qt::NoPen);
    }
    QPen qpen(ToQColor(pen.Colour()));
    const int width = pen.Width();
    // Thin pens, width 0 included, are cosmetic: they stay one pixel wide whatever the mapping
    // scale. Wider pens grow with the scale and get round ends and joins.
    if (width <= 1) {
        qpen.setWidth(1);
        qpen.setCosmetic(true);
        qpen.setCapStyle(Qt::SquareCap);
    } else {
        qpen.setWidth(width);
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::RoundJoin);
    }
    // Styled pens only exist one pixel wide; wider ones draw solid.
    if (width <= 1) {
        switch (pen.Style()) {
        case PS_DASH:
            // Dash patterns alternate drawn and empty lengths in units of the pen width, here six
            // drawn and two empty.
            qpen.setDashPattern({6, 2});
            break;
        case PS_DOT:
            qpen.setDashPattern({1, 1});
            break;
        case PS_DASHDOT:
            qpen.setDashPattern({6, 2, 1, 2});
            break;
        case PS_DASHDOTDOT:
            qpen.setDashPattern({6, 2, 1, 2, 1, 2});
            break;
        default:
            break;
        }
    }
    return qpen;
}

QBrush Dc::MakeBrush(const Brush& brush) const {
    const LogBrush& log = brush.Log();
    switch (log.style) {
    case BS_NULL:
        return QBrush(Qt::NoBrush);
    case BS_PATTERN:
        // A pattern brush without a bitmap paints nothing.
        return brush.PatternBitmap().IsNull() ? QBrush(Qt::NoBrush) : QBrush(brush.PatternBitmap().Image());
    case BS_HATCHED: {
        // Indexed by the HS_ numbers 0 to 5, so the order must follow them: entry 2, HS_FDIAGONAL,
        // gives Qt::BDiagPattern. The check against 6 matches the length of the table.
        static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                                    Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        if (log.hatch < 6) {
            return QBrush(ToQColor(log.colour), kHatch[log.hatch]);
        }
        return QBrush(ToQColor(log.colour));
    }
    default:
        return QBrush(ToQColor(log.colour));
    }
}

void Dc::WithLineRop(const std::function<void()>& draw) {
    if (!IsValid()) {
        return;
    }
    const int rop = m_state.rop2;
    // Plain copying needs no mode change, and on devices without raster operations the shape is
    // drawn normally rather than left out.
    if (rop == R2_COPYPEN || !IsRasterDevice(Device())) {
        draw();
        return;
    }
    // The old mode is put back after drawing, so a raster operation does not leak into later fills
    // or text.
    QPainter::CompositionMode old = m_painter->compositionMode();
    switch (rop) {
    case R2_NOT:
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case R2_XORPEN:
        // Drawing the same line twice with exclusive or brings the pixels back, which is how
        // rubber-band lines are erased.
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case R2_NOTXORPEN:
        m_painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    default:
        break;
    }
    draw();
    m_painter->setCompositionMode(old);
}

// ---- lines and shapes ----

Point Dc::MoveTo(int x, int y) {
    // Draws nothing; the stored point is where the next LineTo starts.
    return std::exchange(m_state.current, Point{x, y});
}

bool Dc::LineTo(int x, int y) {
    if (!IsValid()) {
        return false;
    }
    const Point from = m_state.current;
    // The position moves before the early returns below, so an invisible pen or a line of no
    // length still advances it.
    m_state.current = {x, y};
    if (m_state.selection.pen.IsNull()) {
        return true;
    }
    const int dx = x - from.x;
    const int dy = y - from.y;
    // The longer axis gives the number of one-unit steps along the line. Zero means both points
    // are the same, and it must leave here because the steps are a divisor below.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) {
        return true;
    }
    QPointF end(x, y);
    if (m_state.selection.pen.Width() <= 1) {
        // A line stops one pixel short of its end point.
        end = QPointF(from.x + std::round(dx * (steps - 1.0) / steps), from.y + std::round(dy * (steps - 1.0) / steps));
    }
    WithLineRop([&] {
        m_painter->setPen(MakePen());
        m_painter->drawLine(QPointF(from.x, from.y), end);
    });
    return true;
}

bool Dc::Polyline(const std::vector<Point>& points) {
    if (!IsValid() || points.size() < 2) {
        return false;
    }
    // LineTo moves the current position, so it is kept here and put back: a polyline neither
    // starts from it nor changes it.
    const Point saved = m_state.current;
    MoveTo(points[0].x, points[0].y);
    // Thin segments leave out their end point and the next one starts there, so a joint is painted
    // once, which matters under exclusive or.
    for (std::size_t i = 1; i < points.size(); ++i) {
        LineTo(points[i].x, points[i].y);
    }
    m_state.current = saved;
    return true;
}

bool Dc::Polygon(const std::vector<Point>& points) {
    if (!IsValid() || points.size() < 2) {
        return false;
    }
    QPolygon poly;
    for (const Point& p : points) {
        poly << QPoint(p.x, p.y);
    }
    // Outline and inside come from one drawPolygon call, which also joins the last point to the
    // first, so the raster operation covers both.
    WithLineRop([&] {
        m_painter->setPen(MakePen());
        m_painter->setBrush(MakeBrush(m_state.selection.brush));
        m_painter->drawPolygon(poly);
    });
    return true;
}

bool Dc::Rectangle(int l, int t, int r, int b) {
    if (!IsValid()) {
        return false;
    }
    // Corners may come in either order; the sizes below rely on left and top being the smaller.
    if (r < l) {
        std::swap(l, r);
    }
    if (b < t) {
        std::swap(t, b);
    }
    if (r - l < 2 || b - t < 2) {
        // Too small to have an outline and an inside: the pen colour covers it.
        if (!m_state.selection.pen.IsNull() && r > l && b > t) {
            m_painter->fillRect(QRect(l, t, r - l, b - t), ToQColor(m_state.selection.pen.Colour()));
        }
        return true;
    }
    // The shape covers left..right-1 and top..bottom-1; the inside is filled first, then the outline.
    const QRect inside(l, t, r - l - 1, b - t - 1);
    if (!m_state.selection.brush.IsNull()) {
        // A hatch leaves gaps between its lines; in opaque mode they show the background colour,
        // which must be laid down first.
        if (m_state.bkMode == OPAQUE && m_state.selection.brush.Log().style == BS_HATCHED) {
            m_painter->fillRect(inside, ToQColor(m_state.bkColour));
        }
        m_painter->fillRect(inside, MakeBrush(m_state.selection.brush));
    }
    if (!m_state.selection.pen.IsNull()) {
        WithLineRop([&] {
            m_painter->setPen(MakePen());
            // The inside is already filled, and a brush left in the painter would paint over it
            // again.
            m_painter->setBrush(Qt::NoBrush);
            if (m_state.selection.pen.Width() <= 1) {
                m_painter->drawRect(inside);
            } else {
                const double half = m_state.selection.pen.Width() / 2.0;
                // Moves the outline in by half the pen width so that the stroke stays within the
                // rectangle: width 4 on 0 to 20 puts the line at 2 to 18, covering 0 to 20. Wide
                // pens of other styles are centred on the edge and reach outside.
                QRectF outline(l + half, t + half, r - l - 2 * half, b - t - 2 * half);
                if (m_state.selection.pen.Style() != PS_INSIDEFRAME) {
                    outline = QRectF(l, t, r - l - 1, b - t - 1);
                }
                m_painter->drawRect(outline);
            }
        });
    }
    return true;
}

bool Dc::Ellipse(int l, int t, int r, int b) {
    if (!IsValid()) {
        return false;
    }
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    WithLineRop([&] {
        m_painter->setPen(MakePen());
        m_painter->setBrush(MakeBrush(m_state.selection.brush));
        // One less in width and height, as in Rectangle, keeps the outline off the right and
        // bottom edges.
        m_painter->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    });
    return true;
}

bool Dc::RoundRect(const Rect& r, int ellipseWidth, int ellipseHeight) {
    if (!IsValid()) {
        return false;
    }
    WithLineRop([&] {
        m_painter->setPen(MakePen());
        m_painter->setBrush(MakeBrush(m_state.selection.brush));
        // The caller gives the full width and height of the corner ellipse, Qt wants radii, hence
        // the halves.
        m_painter->drawRoundedRect(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1), ellipseWidth / 2.0,
                                   ellipseHeight / 2.0);
    });
    return true;
}

// ---- fills ----

void Dc::FillRect(const Rect& r, const Brush& brush) {
    // An empty rectangle or a null brush is no error, there is simply nothing to paint.
    if (!IsValid() || r.IsRectEmpty() || brush.IsNull()) {
        return;
    }
    const QRect q(r.left, r.top, r.Width(), r.Height());
    // The gaps of a hatch get the background colour first, as in Rectangle.
    if (brush.Log().style == BS_HATCHED && m_state.bkMode == OPAQUE) {
        m_painter->fillRect(q, ToQColor(m_state.bkColour));
    }
    m_painter->fillRect(q, MakeBrush(brush));
}

void Dc::FillSolidRect(const Rect& r, COLORREF colour) {
    if (!IsValid() || r.IsRectEmpty()) {
        return;
    }
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(colour));
}

void Dc::FrameRect(const Rect& r, const Brush& brush) {
    if (r.IsRectEmpty()) {
        return;
    }
    // Four strips one unit thick. Top and bottom take the full width, and the sides leave out the
    // corner rows so that they are not painted twice.
    FillRect({r.left, r.top, r.right, r.top + 1}, brush);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void Dc::InvertRect(const Rect& r) {
    // PatBlt refuses the inversion on devices without raster operations, so nothing changes there.
    PatBlt(r.left, r.top, r.Width(), r.Height(), DSTINVERT);
}

void Dc::Draw3dRect(const Rect& r, COLORREF topLeft, COLORREF bottomRight) {
    const int x = r.left;
    const int y = r.top;
    const int cx = r.Width();
    const int cy = r.Height();
    // The strips of the first colour stop one short, leaving the top right and bottom left corners
    // to the second. For a 10 by 10 rectangle at 0, the top runs over columns 0 to 8, while the
    // right column and bottom row run over 0 to 9.
    FillSolidRect({x, y, x + cx - 1, y + 1}, topLeft);
    FillSolidRect({x, y, x + 1, y + cy - 1}, topLeft);
    FillSolidRect({x + cx - 1, y, x + cx, y + cy}, bottomRight);
    FillSolidRect({x, y + cy - 1, x + cx, y + cy}, bottomRight);
}

void Dc::DrawFocusRect(const Rect& r) {
    if (!IsValid() || r.IsRectEmpty()) {
        return;
    }
    QPen pen(Qt::white);
    pen.setCosmetic(true);
    pen.setDashPattern({1, 1});
    m_painter->save();
    if (IsRasterDevice(Device())) {
        // White under exclusive or inverts the dots, so a second call with the same rectangle
        // removes the frame. Devices without raster operations get a grey frame, which stays.
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    } else {
        pen.setColor(Qt::gray);
    }
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    m_painter->restore();
}

bool Dc::PatBlt(int x, int y, int w, int h, unsigned rop) {
    if (!IsValid()) {
        return false;
    }
    const QRect q(x, y, w, h);
    switch (rop) {
    case BLACKNESS:
        m_painter->fillRect(q, Qt::black);
        return true;
    case WHITENESS:
        m_painter->fillRect(q, Qt::white);
        return true;
    case DSTINVERT:
    case PATINVERT:
        if (!IsRasterDevice(Device())) {
            return false;
        }
        // Save and restore keep the inverting mode from reaching later drawing calls.
        m_painter->save();
        if (rop == DSTINVERT) {
            // The result depends on the destination alone; the black is just a colour to fill
            // with.
            m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
            m_painter->fillRect(q, Qt::black);
        } else {
            m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            m_painter->fillRect(q, MakeBrush(m_state.selection.brush));
        }
        m_painter->restore();
        return true;
    default:
        // PATCOPY and codes not listed fill with the selected brush. The answer is true even if
        // FillRect found nothing to paint.
        FillRect({x, y, x + w, y + h}, m_state.selection.brush);
        return true;
    }
}

// ---- pixels ----

COLORREF Dc::GetPixel(int x, int y) const {
    // Reading back works on a QImage target alone, since m_image is null for other devices.
    if (!IsValid() || m_image == nullptr) {
        return CLR_INVALID;
    }
    // The image is addressed in device pixels, so the logical point is mapped first and then
    // checked against the image's own bounds.
    const Point d = LPtoDP(Point{x, y});
    if (!m_image->valid(d.x, d.y)) {
        return CLR_INVALID;
    }
    const QRgb p = m_image->pixel(d.x, d.y);
    // Qt keeps red in the higher byte and COLORREF in the lowest, so the channels are taken apart
    // and put together again; alpha is dropped.
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

COLORREF Dc::SetPixel(int x, int y, COLORREF colour) {
    if (!IsValid()) {
        return CLR_INVALID;
    }
    // A one by one fill in logical units, so under a mapping scale it can cover more than one
    // pixel.
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(colour));
    return colour & 0xFFFFFF;
}

// ---- text ----

void Dc::DrawTextLine(const QString& line, double x, double top, int mnemonicAt) {
    // The caller must have set this same font on the painter: the measurements here use the
    // selected font, but drawText uses the painter's.
    const QFont& font = m_state.selection.font.QtFont();
    QFontMetricsF fm(font);
    if (m_state.bkMode == OPAQUE) {
        m_painter->fillRect(QRectF(x, top, fm.horizontalAdvance(line), fm.height()), ToQColor(m_state.bkColour));
    }
    m_painter->setPen(ToQColor(m_state.textColour));
    // Qt places text by its baseline and callers give the top of the line, so the ascent is added.
    m_painter->drawText(QPointF(x, top + fm.ascent()), line);
    if (mnemonicAt >= 0 && mnemonicAt < line.size()) {
        // The underline starts after the width of the text before the character and is as wide as
        // the character itself, one unit high, just below the baseline.
        const double x0 = x + fm.horizontalAdvance(line.left(mnemonicAt));
        const double x1 = x0 + fm.horizontalAdvance(line.mid(mnemonicAt, 1));
        const double y = top + fm.ascent() + 1;
        m_painter->fillRect(QRectF(x0, y, x1 - x0, 1), ToQColor(m_state.textColour));
    }
}

int Dc::DrawText(std::string_view text, Rect& rect, unsigned format) {
    const QFont& font = m_state.selection.font.QtFont();
    const QFontMetrics fm(font);
    int mnemonic = -1;
    QString all = ToQString(text);
    // Removed before prefixes are handled, so a CR LF pair is one break and the mnemonic index
    // matches the text that is split below.
    all.remove(QLatin1Char('\r'));
    if ((format & DT_NOPREFIX) == 0) {
        all = StripPrefix(all, mnemonic);
    }
    if ((format & DT_HIDEPREFIX) != 0) {
        mnemonic = -1;
    }

    // Break into lines: hard breaks unless single-line, then word wrapping within the width.
    struct Line {
        QString text;
        int mnemonic;
        int laidOutWidth = 0; // the width the line breaking needs for it, whole pixels up
    };
    std::vector<Line> lines;
    const int width = rect.Width();
    QStringList hard;
    if (format & DT_SINGLELINE) {
        hard << QString(all).replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        hard = all.split(QLatin1Char('\n'));
    }
    int offset = 0;
    for (const QString& rawLine : hard) {
        QString line = (format & DT_EXPANDTABS) ? ExpandTabs(rawLine) : QString(rawLine).replace('\t', ' ');
        const int lineStart = offset;
        // Counts the raw line plus its line break, so lineStart is the line's place in the whole
        // text. For "Yes\n&No" the mnemonic is 4 and the second line starts at 4, giving index 0
        // within it.
        offset += static_cast<int>(rawLine.size()) + 1;
        auto mnemonicIn = [&](int start, int length) {
            return (mnemonic >= lineStart + start && mnemonic < lineStart + start + length)
                       ? mnemonic - lineStart - start
                       : -1;
        };
        // Empty lines skip the layout and are added below as they are, so a blank line keeps its
        // height.
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && !line.isEmpty() && width > 0) {
            QTextLayout layout(line, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                tl.setLineWidth(width);
                QString part = line.mid(tl.textStart(), tl.textLength());
                // Spaces at a wrap point would push centred and right-aligned lines to the left.
                while (part.endsWith(QLatin1Char(' ')) && part.size() > 0) {
                    part.chop(1);
                }
                lines.push_back({part, mnemonicIn(tl.textStart(), tl.textLength()),
                                 static_cast<int>(std::ceil(tl.naturalTextWidth()))});
            }
            layout.endLayout();
        } else {
            lines.push_back({line, mnemonicIn(0, static_cast<int>(line.size()))});
        }
    }
    if (lines.empty()) {
        lines.push_back({QString(), -1});
    }

    const unsigned elide = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    int maxWidth = 0;
    for (Line& line : lines) {
        if (elide != 0 && fm.horizontalAdvance(line.text) > width) {
            // A path loses its middle so that the file name at the end stays readable; other text
            // loses its end.
            const Qt::TextElideMode mode = (elide & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
            line.text = fm.elidedText(line.text, mode, std::max(0, width));
            // The shortened text no longer matches the old positions or the measured layout, so
            // both are reset and the width is taken from the new text.
            line.mnemonic = -1;
            line.laidOutWidth = 0;
        }
        // A rectangle measured here holds its lines again when drawn into: the line breaking counts the
        // last character's overhang, which the advance leaves out.
        maxWidth = std::max({maxWidth, fm.horizontalAdvance(line.text), line.laidOutWidth});
    }
    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    const int total = lineHeight * static_cast<int>(lines.size());

    // Comes before the check for a painter, so text can be measured in a context that has none.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + maxWidth;
        rect.bottom = rect.top + total;
        return total;
    }
    if (!IsValid()) {
        return 0;
    }

    int y = rect.top;
    // Bottom and centre apply to a single line. With a rectangle 30 high and a line of 16,
    // centring starts 7 below the top; DT_BOTTOM wins if both are given.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM) {
            y = rect.bottom - lineHeight;
        } else if (format & DT_VCENTER) {
            y = rect.top + (rect.Height() - lineHeight) / 2;
        }
    }
    m_painter->save();
    m_painter->setFont(font);
    if (!(format & DT_NOCLIP)) {
        // Intersecting keeps a clip set earlier in force; the restore at the end removes this one.
        m_painter->setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), Qt::IntersectClip);
    }
    int lineTop = y;
    for (const Line& line : lines) {
        const int w = fm.horizontalAdvance(line.text);
        int x = rect.left;
        if (format & DT_CENTER) {
            // Lines are placed one by one by their own width. One wider than the rectangle gets a
            // negative offset and overhangs on both sides.
            x = rect.left + (rect.Width() - w) / 2;
        } else if (format & DT_RIGHT) {
            x = rect.right - w;
        }
        DrawTextLine(line.text, x, lineTop, line.mnemonic);
        lineTop += lineHeight;
    }
    m_painter->restore();
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) {
        // For a line moved down, the result is the distance from the top of the rectangle to the
        // bottom of the text: 7 + 16 = 23 in the example above.
        return y + lineHeight - rect.top;
    }
    return total;
}

bool Dc::TextOut(int x, int y, std::string_view text) {
    return ExtTextOut(x, y, 0, nullptr, text);
}

bool Dc::ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text) {
    if (!IsValid()) {
        return false;
    }
    const QFont& font = m_state.selection.font.QtFont();
    const QFontMetrics fm(font);
    const QString s = ToQString(text);
    const int w = fm.horizontalAdvance(s);
    m_painter->save();
    m_painter->setFont(font);
    // This fill depends on the option, not on the background mode. It and the clip come before the
    // rotation below, so the rectangle stays upright when the text is turned.
    if (rect != nullptr && (options & ETO_OPAQUE)) {
        m_painter->fillRect(QRect(rect->left, rect->top, rect->Width(), rect->Height()), ToQColor(m_state.bkColour));
    }
    if (rect != nullptr && (options & ETO_CLIPPED)) {
        m_painter->setClipRect(QRect(rect->left, rect->top, rect->Width(), rect->Height()), Qt::IntersectClip);
    }
    const unsigned align = m_state.textAlign;
    const int escapement = m_state.selection.font.Log().Escapement();
    if (escapement != 0) {
        // Turns about the reference point: shift it to the origin, rotate, shift back, so the
        // positions below can be worked out as if unrotated. Escapement counts tenths of a degree
        // counter-clockwise and Qt turns clockwise, so 900 becomes -90.
        m_painter->translate(x, y);
        m_painter->rotate(-escapement / 10.0);
        m_painter->translate(-x, -y);
    }
    double left = x;
    // Centre is tested first and as a whole because its bits include that of TA_RIGHT. With x =
    // 100 and a width of 40, centring starts at 80 and right alignment at 60.
    if ((align & TA_CENTER) == TA_CENTER) {
        left = x - w / 2.0;
    } else if (align & TA_RIGHT) {
        left = x - w;
    }
    double top = y;
    // Same order for the same reason: TA_BASELINE includes the bit of TA_BOTTOM. Subtracting the
    // ascent puts the baseline on y.
    if ((align & TA_BASELINE) == TA_BASELINE) {
        top = y - fm.ascent();
    } else if (align & TA_BOTTOM) {
        top = y - fm.height();
    }
    DrawTextLine(s, left, top, -1);
    m_painter->restore();
    return true;
}

Size Dc::GetTextExtent(std::string_view text) const {
    // Needs the selected font and no painter. The height is that of the font, so an empty text has
    // width 0 but full height.
    const QFontMetrics fm(m_state.selection.font.QtFont());
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

TextMetrics Dc::GetTextMetrics() const {
    const QFontMetrics fm(m_state.selection.font.QtFont());
    TextMetrics tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.height();
    tm.tmExternalLeading = std::max(0, fm.leading());
    // The part of the line height beyond the nominal size: height 19 at 16 pixels gives 3. It
    // relies on a font sized in pixels, as QFont answers -1 for one sized in points.
    tm.tmInternalLeading = std::max(0, fm.height() - m_state.selection.font.QtFont().pixelSize());
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    return tm;
}

// ---- blends and gradients ----

void Dc::AlphaFill(const Rect& r, COLORREF colour, int opacity) {
    if (!IsValid() || r.IsRectEmpty()) {
        return;
    }
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Opacity runs from 0 to 255 and is clamped: colour value 200 at 128 over black gives about
    // 100.
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(colour, std::clamp(opacity, 0, 255)));
    m_painter->restore();
}

void Dc::GradientFill(const Rect& r, COLORREF first, COLORREF second, bool horizontal) {
    if (!IsValid() || r.IsRectEmpty()) {
        return;
    }
    // The first colour lands on the first row (column) and the second on the last.
    QLinearGradient g = horizontal ? QLinearGradient(r.left + 0.5, 0, r.right - 0.5, 0)
                                   : QLinearGradient(0, r.top + 0.5, 0, r.bottom - 0.5);
    g.setColorAt(0, ToQColor(first));
    g.setColorAt(1, ToQColor(second));
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QBrush(g));
}

// ---- blits ----

namespace {

// The source pixels of a rectangle given in the source context's logical units.
QRect SourceRect(const Dc& src, int sx, int sy, int sw, int sh) {
    // Both corners go through the source context's own mapping, which may flip them, so they are
    // sorted. QRect includes its second corner, hence the -1: 10 to 15 becomes pixels 10 to 14,
    // width 5.
    const Point a = src.LPtoDP(Point{sx, sy});
    const Point b = src.LPtoDP(Point{sx + sw, sy + sh});
    return QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                 QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
}

} // namespace

bool Dc::StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, unsigned rop) {
    if (!IsValid() || src.SourceImage() == nullptr || w == 0 || h == 0 || sw == 0 || sh == 0) {
        return false;
    }
    const QImage& source = *src.SourceImage();
    const QRect from = SourceRect(src, sx, sy, sw, sh);
    // Negative sizes mean mirroring, but the same sign on both sides cancels out.
    const bool mirrored = (w < 0) != (sw < 0) || (h < 0) != (sh < 0);
    // A negative width extends to the left of x: x = 100 with w = -20 covers 80 to 100.
    const QRect dest(QPoint(std::min(x, x + w), std::min(y, y + h)), QSize(std::abs(w), std::abs(h)));
    // A copy one to one (an off-screen buffer brought on screen) is drawn straight from the source: copying the
    // part first would cost as much again as the drawing.
    const bool straight = !mirrored && from.size() == dest.size() && source.rect().contains(from) && &source != m_image;
    QImage part;
    if (!straight) {
        // Also needed when source and target are the same image, which must not be read while it
        // is painted, and when the part reaches outside the source, where copy fills in zero
        // pixels.
        part = source.copy(from);
        if (mirrored) {
            part = part.mirrored((w < 0) != (sw < 0), (h < 0) != (sh < 0));
        }
    }
    m_painter->save();
    QPainter::CompositionMode mode = ModeOfRop(rop);
    if (!IsRasterDevice(Device())) {
        // Raster operations are not available here, so the image is simply drawn over what is
        // there.
        mode = QPainter::CompositionMode_SourceOver;
    }
    m_painter->setCompositionMode(mode);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
    if (straight) {
        m_painter->drawImage(dest, source, from);
    } else {
        m_painter->drawImage(dest, part);
    }
    m_painter->restore();
    return true;
}

bool Dc::BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, unsigned rop) {
    // These operations do not read a source, so they go to PatBlt and work even if src has no
    // image.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT) {
        return PatBlt(x, y, w, h, rop);
    }
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool Dc::TransparentBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, COLORREF key) {
    // Unlike StretchBlt, this and AlphaBlend refuse negative sizes, so there is no mirroring.
    if (!IsValid() || src.SourceImage() == nullptr || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
        return false;
    }
    const Bitmap part(src.SourceImage()->copy(SourceRect(src, sx, sy, sw, sh)));
    DrawBitmapTransparent(Rect{x, y, x + w, y + h}, part, key);
    return true;
}

bool Dc::AlphaBlend(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, int opacity,
                    bool perPixelAlpha) {
    if (!IsValid() || src.SourceImage() == nullptr || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
        return false;
    }
    QImage part = src.SourceImage()->copy(SourceRect(src, sx, sy, sw, sh));
    if (!perPixelAlpha) {
        // This format has no alpha, so the image becomes opaque and opacity alone decides the
        // blend. With perPixelAlpha the two are multiplied.
        part = part.convertToFormat(QImage::Format_RGB32);
    }
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setOpacity(std::clamp(opacity, 0, 255) / 255.0);
    m_painter->drawImage(QRect(x, y, w, h), part);
    m_painter->restore();
    return true;
}

void Dc::DrawBitmap(int x, int y, const Bitmap& bitmap) {
    if (!IsValid() || bitmap.IsNull()) {
        return;
    }
    m_painter->drawImage(QPoint(x, y), bitmap.Image());
}

void Dc::DrawBitmap(int x, int y, const Bitmap& bitmap, const Rect& source) {
    if (!IsValid() || bitmap.IsNull()) {
        return;
    }
    m_painter->drawImage(QPoint(x, y), bitmap.Image(), QRect(source.left, source.top, source.Width(), source.Height()));
}

void Dc::StretchBitmap(const Rect& dest, const Bitmap& bitmap) {
    if (!IsValid() || bitmap.IsNull() || dest.IsRectEmpty()) {
        return;
    }
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
    m_painter->drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), bitmap.Image());
    m_painter->restore();
}

void Dc::DrawBitmapTransparent(const Rect& dest, const Bitmap& bitmap, COLORREF key) {
    if (!IsValid() || bitmap.IsNull() || dest.IsRectEmpty()) {
        return;
    }
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Without smoothing a pixel is either drawn or left out, so the edges of the keyed area do not
    // blend.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), bitmap.WithTransparentColour(key));
    m_painter->restore();
}

void Dc::DrawBitmapTransparent(int x, int y, const Bitmap& bitmap, COLORREF key) {
    DrawBitmapTransparent(Rect{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap, key);
}

void Dc::TileBitmap(const Rect& r, const Bitmap& bitmap, Point origin) {
    if (!IsValid() || bitmap.IsNull() || r.IsRectEmpty()) {
        return;
    }
    const QPixmap tile = QPixmap::fromImage(bitmap.Image());
    m_painter->drawTiledPixmap(QRect(r.left, r.top, r.Width(), r.Height()), tile,
                               QPoint(((r.left - origin.x) % tile.width() + tile.width()) % tile.width(),
                                      ((r.top - origin.y) % tile.height() + tile.height()) % tile.height()));
}

void Dc::DrawImage(const Rect& dest, const QImage& image) {
    if (!IsValid() || image.isNull() || dest.IsRectEmpty()) {
        return;
    }
    m_painter->drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), image);
}

// ---- clipping ----

Rect Dc::DeviceBounds() const {
    QPaintDevice* d = Device();
    if (d == nullptr) {
        return {};
    }
    // In device pixels; callers that need logical units pass it through DPtoLP.
    return {0, 0, d->width(), d->height()};
}

namespace {
int RegionKind(const QRegion& region) {
    if (region.isEmpty()) {
        return NULLREGION;
    }
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

int Dc::IntersectClipRect(const Rect& r) {
    if (!IsValid()) {
        return RGN_ERROR;
    }
    // Reversed rectangles are cut to size 0, which clips everything away.
    const QRect q(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    // With no clip active there is nothing to intersect with, so the rectangle becomes the clip.
    m_painter->setClipRect(q, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return RegionKind(m_painter->clipRegion());
}

int Dc::ExcludeClipRect(const Rect& r) {
    if (!IsValid()) {
        return RGN_ERROR;
    }
    QRegion current;
    if (m_painter->hasClipping()) {
        current = m_painter->clipRegion();
    } else {
        // Subtraction needs a region to start from, and without a clip that is the whole device,
        // turned into logical units because the painter's clip works in them.
        const Rect b = DPtoLP(DeviceBounds());
        current = QRegion(b.left, b.top, b.Width(), b.Height());
    }
    current -= QRegion(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    m_painter->setClipRegion(current);
    return RegionKind(current);
}

int Dc::SelectClipRect(const Rect* r) {
    if (!IsValid()) {
        return RGN_ERROR;
    }
    if (r == nullptr) {
        // Null lifts the clip; hasClipping then answers false, and the next IntersectClipRect
        // starts afresh.
        m_painter->setClipping(false);
        return SIMPLEREGION;
    }
    m_painter->setClipRect(QRect(r->left, r->top, std::max(0, r->Width()), std::max(0, r->Height())));
    return RegionKind(m_painter->clipRegion());
}

int Dc::GetClipBox(Rect& r) const {
    if (!IsValid()) {
        r = {};
        return RGN_ERROR;
    }
    if (!m_painter->hasClipping()) {
        r = DPtoLP(DeviceBounds());
        return SIMPLEREGION;
    }
    const QRegion region = m_painter->clipRegion();
    const QRect b = region.boundingRect();
    // Built from left plus width, since QRect::right() is the last pixel inside and Rect's right
    // lies one past it.
    r = {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return RegionKind(region);
}

bool Dc::RectVisible(const Rect& r) const {
    Rect box;
    if (GetClipBox(box) == RGN_ERROR || box.IsRectEmpty()) {
        return false;
    }
    // Compares with the bounding box of the clip, so a rectangle lying in a gap of a complex
    // region still counts as visible.
    return !box.Intersected(r).IsRectEmpty();
}

// ---- device ----

int Dc::GetDeviceCaps(int index) const {
    QPaintDevice* d = Device();
    if (d == nullptr) {
        return 0;
    }
    // The cast is made after the type check; for other devices the pointer is null, and the paper
    // queries below answer with the device size and zero offsets.
    const auto* printer = d->devType() == QInternal::Printer ? static_cast<const QPrinter*>(d) : nullptr;
    switch (index) {
    case LOGPIXELSX:
        return d->logicalDpiX();
    case LOGPIXELSY:
        return d->logicalDpiY();
    case HORZRES:
        return d->width();
    case VERTRES:
        return d->height();
    case HORZSIZE:
        return d->widthMM();
    case VERTSIZE:
        return d->heightMM();
    case BITSPIXEL:
        return 32;
    case NUMCOLORS:
        return -1;
    case PHYSICALWIDTH:
        return printer ? static_cast<int>(printer->paperRect(QPrinter::DevicePixel).width()) : d->width();
    case PHYSICALHEIGHT:
        return printer ? static_cast<int>(printer->paperRect(QPrinter::DevicePixel).height()) : d->height();
    case PHYSICALOFFSETX:
        // Distance from the paper's edge to the printable page, in device pixels.
        return printer ? static_cast<int>(printer->pageRect(QPrinter::DevicePixel).left()) : 0;
    case PHYSICALOFFSETY:
        return printer ? static_cast<int>(printer->pageRect(QPrinter::DevicePixel).top()) : 0;
    default:
        return 0;
    }
}

} // namespace gdi
