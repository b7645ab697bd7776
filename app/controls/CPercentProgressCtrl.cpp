/*
 * Holds a position within a range and paints it as a two-coloured bar with text on top. Position
 * changes all go through SetPos, which compares the bar's new pixel width with the last one and
 * repaints only on a difference. Setters of colours and text merely request an update. Painting
 * works the fraction out again from position and range, draws through an off-screen context and
 * picks readable text colours where none was set.
 */
#include "app/controls/CPercentProgressCtrl.h"

#include "app/controls/CMemDC.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/SysColour.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <cstdio>

CPercentProgressCtrl::CPercentProgressCtrl(QWidget* parent)
    : QWidget(parent), m_crText(gdi::CLR_AUTOMATIC), m_crBar(gdi::CLR_AUTOMATIC),
      m_crBk(gdi::GetSysColor(gdi::COLOR_BTNFACE)) {}

CPercentProgressCtrl::~CPercentProgressCtrl() = default;

void CPercentProgressCtrl::SetRange(int lower, int upper) {
    // The casts keep the low 16 bits, so an upper bound of 40000 is stored as -25536; SetRange32
    // takes such bounds whole.
    m_nMin = static_cast<std::int16_t>(lower);
    m_nMax = static_cast<std::int16_t>(upper);
}

void CPercentProgressCtrl::SetRange32(int lower, int upper) {
    m_nMin = lower;
    m_nMax = upper;
}

int CPercentProgressCtrl::BarWidth() const {
    if (m_nMax <= m_nMin) {
        return 0;
    }
    // The division is done in double and the result cut to whole pixels: position 50 in 0 to 200
    // on a width of 300 gives 75.
    return static_cast<int>(static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin) * width());
}

int CPercentProgressCtrl::SetPos(int position) {
    const int old = m_nPos;
    m_nPos = position;
    const int bar = BarWidth();
    // Steps too small to move the edge by a pixel cost no redraw: with a range of 0 to 1000 on 100
    // pixels, positions 0 to 9 all give width 0.
    if (bar != m_nBarWidth) {
        m_nBarWidth = bar;
        ++m_nRedraws;
        // A direct repaint shows the progress even while the caller is busy in a loop and no
        // events are handled.
        repaint();
    }
    return old;
}

int CPercentProgressCtrl::OffsetPos(int delta) {
    return SetPos(m_nPos + delta);
}

int CPercentProgressCtrl::SetStep(int step) {
    return std::exchange(m_nStep, step);
}

int CPercentProgressCtrl::StepIt() {
    return SetPos(m_nPos + m_nStep);
}

int CPercentProgressCtrl::GetRange(bool lowerWanted, std::pair<int, int>* range) const {
    if (range != nullptr) {
        *range = {m_nMin, m_nMax};
    }
    return lowerWanted ? m_nMin : m_nMax;
}

gdi::COLORREF CPercentProgressCtrl::SetBarColour(gdi::COLORREF colour) {
    const gdi::COLORREF old = std::exchange(m_crBar, colour);
    update();
    return old;
}

gdi::COLORREF CPercentProgressCtrl::SetTextColour(gdi::COLORREF colour) {
    const gdi::COLORREF old = std::exchange(m_crText, colour);
    update();
    return old;
}

gdi::COLORREF CPercentProgressCtrl::SetBkColour(gdi::COLORREF colour) {
    const gdi::COLORREF old = std::exchange(m_crBk, colour);
    update();
    return old;
}

void CPercentProgressCtrl::ShowText(bool show) {
    if (show != m_bShowText) {
        m_bShowText = show;
        update();
    }
}

void CPercentProgressCtrl::SetText(const std::string& text) {
    // The text takes the way of the window title: the title change event reaches changeEvent,
    // which copies it into m_strText. Setting the title directly therefore has the same effect.
    setWindowTitle(QString::fromStdString(text));
}

void CPercentProgressCtrl::SetVertical(bool vertical) {
    m_bVertical = vertical;
    update();
}

void CPercentProgressCtrl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        const std::string text = windowTitle().toStdString();
        if (text != m_strText) {
            m_strText = text;
            update();
        }
    }
}

std::string CPercentProgressCtrl::DisplayText() const {
    if (!m_strText.empty()) {
        return m_strText;
    }
    if (m_nMax <= m_nMin) {
        // An empty range has no percentage, and returning here also avoids a division by zero.
        return {};
    }
    const double f = static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
    char buffer[32];
    // The cast drops the fraction, so 2 of 3 reads 66%.
    std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(f * 100));
    return buffer;
}

void CPercentProgressCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The remembered width belonged to the old size. No position within the range yields -1, so
    // the next such SetPos repaints.
    m_nBarWidth = -1;
}

namespace {

// How light a colour looks (relative luminance, 0 black to 1 white).
double Luminance(gdi::COLORREF c) {
    // Turns an sRGB channel into linear light, to which the weights below apply.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(gdi::GetRValue(c)) + 0.7152 * channel(gdi::GetGValue(c)) +
           0.0722 * channel(gdi::GetBValue(c));
}

double Contrast(gdi::COLORREF a, gdi::COLORREF b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black against white, in either argument
    // order; the 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The automatic text colour over a fill: the other part's colour when it reads there, else black or white,
// whichever stands out more (light bar colours such as the system highlight hardly differ from the face).
gdi::COLORREF ReadableOn(gdi::COLORREF fill, gdi::COLORREF other) {
    constexpr double kReadable = 4.5;
    if (Contrast(fill, other) >= kReadable) {
        return other;
    }
    // A fill of 0x808080 with white as the other colour reaches only about 3.9, so black is taken,
    // at about 5.3.
    return Contrast(fill, 0x000000) >= Contrast(fill, 0xFFFFFF) ? 0x000000 : 0xFFFFFF;
}

} // namespace

void CPercentProgressCtrl::paintEvent(QPaintEvent*) {
    if (m_nMin >= m_nMax) {
        return;
    }
    const gdi::COLORREF bar = m_crBar == gdi::CLR_AUTOMATIC ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHT) : m_crBar;
    const gdi::COLORREF back = m_crBk == gdi::CLR_AUTOMATIC ? gdi::GetSysColor(gdi::COLOR_WINDOW) : m_crBk;
    const double f = static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
    gdi::Dc target(this);
    // Declared after the target, the buffer is destroyed before it, so the copy back happens while
    // the target still exists, on the early returns too.
    CMemDC mem(target);
    gdi::Dc& dc = mem.Dc();
    dc.SelectObject(gdi::Font::FromQFont(parentWidget() ? parentWidget()->font() : font()));
    const gdi::Rect client{0, 0, width(), height()};
    if (m_bVertical) {
        // A vertical bar grows from the bottom edge upwards and carries no text.
        const int filled = static_cast<int>(f * client.Height());
        dc.FillSolidRect({0, 0, client.right, client.bottom - filled}, back);
        dc.FillSolidRect({0, client.bottom - filled, client.right, client.bottom}, bar);
        return;
    }
    const int filled = static_cast<int>(f * client.Width());
    const gdi::Rect left{0, 0, filled, client.bottom};
    const gdi::Rect right{filled, 0, client.right, client.bottom};
    dc.FillSolidRect(left, bar);
    dc.FillSolidRect(right, back);
    if (!m_bShowText) {
        return;
    }
    const std::string text = DisplayText();
    dc.SetBkMode(gdi::TRANSPARENT);
    const unsigned format = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    // The same text is centred on the whole client area twice, each time clipped to one part. With
    // 80 of 200 pixels filled, a letter lying across x = 80 changes colour exactly there.
    if (!left.IsRectEmpty()) {
        dc.SaveDC();
        dc.IntersectClipRect(left);
        dc.SetTextColor(m_crText == gdi::CLR_AUTOMATIC ? ReadableOn(bar, back) : m_crText);
        dc.DrawText(text, client, format);
        // Restoring lifts the clip; otherwise the second intersection, with the right part, would
        // be empty.
        dc.RestoreDC(-1);
    }
    if (!right.IsRectEmpty()) {
        dc.SaveDC();
        dc.IntersectClipRect(right);
        dc.SetTextColor(m_crText == gdi::CLR_AUTOMATIC ? ReadableOn(back, bar) : m_crText);
        dc.DrawText(text, client, format);
        dc.RestoreDC(-1);
    }
}
