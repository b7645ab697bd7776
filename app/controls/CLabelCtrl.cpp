/*
 * Paints the window title as one line of text in a font and colour that can change at run time.
 * The setters change stored state and request a repaint, and painting reads that state afresh. A
 * title change goes through the parent, since the label itself never erases its background.
 */
#include "app/controls/CLabelCtrl.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/SysColour.h"

#include <QEvent>
#include <cstdlib>

CLabelCtrl::CLabelCtrl(QWidget* parent)
    : QWidget(parent), m_font(gdi::Font::Stock(gdi::DEFAULT_GUI_FONT)),
      m_crText(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT)), m_lf(m_font.Log()) {}

CLabelCtrl::~CLabelCtrl() = default;

void CLabelCtrl::SetTextColor(gdi::COLORREF colour) {
    m_crText = colour;
    update();
}

bool CLabelCtrl::RebuildFont() {
    // The font is built from the whole stored description, so a new size keeps the weight set
    // before, and the reverse.
    m_font = gdi::Font(m_lf);
    update();
    return true;
}

bool CLabelCtrl::SetFontBold(bool bold) {
    m_lf.SetWeight(bold ? gdi::FW_BOLD : gdi::FW_NORMAL);
    return RebuildFont();
}

bool CLabelCtrl::SetFontSize(int height) {
    m_lf.SetHeight(std::abs(height));
    return RebuildFont();
}

void CLabelCtrl::SetAlignment(int alignment) {
    auto bitOf = [](int a) { return a == 1 ? SS_CENTER : a == 2 ? SS_RIGHT : 0; };
    if (alignment <= 2) {
        const int previous = m_nAlign < 0 ? 0 : m_nAlign;
        if (m_nAlign < 0) {
            m_style |= bitOf(alignment);
        } else if (previous != alignment) {
            // The old bit goes first: right (2) to centred (1) would otherwise leave 3, which
            // paints as right.
            m_style &= ~bitOf(previous);
            m_style |= bitOf(alignment);
        }
    }
    m_nAlign = alignment;
    update();
}

std::string CLabelCtrl::GetText() const {
    // The cut counts UTF-16 units before the conversion, so the UTF-8 result can exceed 254 bytes;
    // painting uses the full title.
    return windowTitle().left(254).toStdString();
}

void CLabelCtrl::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    dc.SelectObject(m_font);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(isEnabled() ? m_crText : gdi::GetSysColor(gdi::COLOR_INACTIVECAPTIONTEXT));
    unsigned format = gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    const int align = m_style & SS_ALIGN_MASK;
    if (align == SS_CENTER) {
        format |= gdi::DT_CENTER;
    } else if (align == SS_RIGHT || align == SS_ALIGN_MASK) {
        format |= gdi::DT_RIGHT;
    }
    dc.DrawText(windowTitle().toStdString(), gdi::Rect{0, 0, width(), height()}, format);
}

void CLabelCtrl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        // The old text must vanish from the parent's background at once.
        if (parentWidget() != nullptr) {
            parentWidget()->repaint(geometry());
        } else {
            repaint();
        }
    }
}
