/*
 * Shows captions as a column of equally high rows and tells the parent which row was clicked
 * through a WM_NOTIFY message with the code NM_CLICK. Create sets the parent and the id that the
 * notification uses, so it comes before the first selection. The mouse handlers only change the
 * hover and selection state and ask for a repaint; Draw works out each row's colours from that
 * state.
 */
#include "app/controls/CBtnList.h"

#include "app/controls/CMemDC.h"
#include "app/controls/CPenSelector.h"
#include "app/controls/DrawHelpers.h"
#include "platform/ui/ControlId.h"

#include <QMouseEvent>
#include <QPaintEvent>

namespace {

// "宋体" of 9 points on the 96-dpi screen the dialogs are laid out for.
constexpr int kFontHeight = -12;
constexpr int kSelectionBarWidth = 3;

} // namespace

CBtnList::CBtnList(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the hover colour
    // would not follow the mouse.
    setMouseTracking(true);
    // Qt no longer clears the background, so Draw must fill the whole client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBtnList::~CBtnList() = default;

bool CBtnList::Create(const gdi::Rect& rect, QWidget* parent, int id) {
    m_nId = id;
    setParent(parent);
    setWindowTitle(QStringLiteral("BtnList"));
    ui::SetControlId(this, id);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // Changing the parent hides a widget, so it has to be shown again.
    show();
    return true;
}

void CBtnList::AddItem(std::string_view caption) {
    m_arrCaptions.emplace_back(caption);
}

void CBtnList::SetCurSel(int row) {
    // The parent is told first: while it handles the message, the control still holds the old
    // selection. A row such as -1 is notified too and then highlights nothing.
    Notify(row);
    m_nCurSel = row;
}

void CBtnList::NotifyParent() {
    Notify(m_nCurSel);
}

void CBtnList::Notify(int row) {
    // The structure lives on this stack frame, so the receiver must copy what it needs and not
    // keep the pointer.
    BtnListNotify notify;
    notify.hdr.hwndFrom = this;
    notify.hdr.idFrom = static_cast<std::uintptr_t>(m_nId);
    notify.hdr.code = ui::NM_CLICK;
    notify.nRow = row;
    ui::SendMessage(parentWidget(), ui::WM_NOTIFY, static_cast<ui::WPARAM>(m_nId),
                    reinterpret_cast<ui::LPARAM>(&notify));
}

void CBtnList::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    if (!dc.IsValid()) {
        return;
    }
    CMemDC memory(dc);
    Draw(memory.Dc());
}

void CBtnList::Draw(gdi::Dc& dc) {
    const gdi::Rect client(0, 0, width(), height());
    dc.FillSolidRect(client, 0xFFFFFF);
    const gdi::Font old = dc.SelectObject(gdi::Font("宋体", kFontHeight));
    dc.SetBkMode(gdi::TRANSPARENT);
    CPenSelector pen(dc, kFrameColour);
    // m_ptMouse keeps its last position after the mouse leaves; the flag stops a stale row from
    // staying highlighted.
    const bool mouseInside = m_bTracking && client.PtInRect(m_ptMouse);
    for (int row = 0; row < GetCount(); ++row) {
        // These bands must match the division in mousePressEvent, or clicks would hit another row
        // than the one drawn.
        const gdi::Rect band(0, row * kRowHeight, client.right, (row + 1) * kRowHeight);
        DrawRectangle(dc, band, gdi::kMagenta);
        gdi::COLORREF colour = 0x000000;
        if (row == m_nCurSel) {
            colour = kSelectedColour;
        } else if (mouseInside && band.PtInRect(m_ptMouse)) {
            colour = kHoverColour;
        }
        dc.SetTextColor(colour);
        dc.DrawText("  " + m_arrCaptions[static_cast<std::size_t>(row)], band,
                    gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
        // Drawn after the frame and the text, so the bar covers the frame's left edge.
        if (row == m_nCurSel) {
            dc.FillSolidRect({band.left, band.top, band.left + kSelectionBarWidth, band.bottom}, kSelectedColour);
        }
    }
    dc.SelectObject(old);
}

void CBtnList::mouseMoveEvent(QMouseEvent* event) {
    m_bTracking = true;
    setCursor(Qt::PointingHandCursor);
    const QPoint p = event->position().toPoint();
    m_ptMouse = {p.x(), p.y()};
    update();
}

void CBtnList::leaveEvent(QEvent*) {
    m_bTracking = false;
    setCursor(Qt::ArrowCursor);
    update();
}

void CBtnList::mousePressEvent(QMouseEvent* event) {
    setCursor(Qt::PointingHandCursor);
    if (event->button() == Qt::LeftButton) {
        const int y = event->position().toPoint().y();
        // Integer division rounds towards zero, so y = -5 would otherwise count as row 0.
        const int row = y >= 0 ? y / kRowHeight : -1;
        if (row >= 0 && row < GetCount()) {
            Notify(row);
            m_nCurSel = row;
        }
    }
    update();
}
