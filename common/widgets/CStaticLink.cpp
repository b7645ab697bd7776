/*
 * Shows the window title as a link that changes colour under the mouse and opens its target on a
 * left click. Entering starts a timer, and OnTimer ends the hover once the pointer has gone. A
 * release inside the widget goes through Target::Navigate, which prefers the opener set by
 * SetOpener, shared by all links, over the desktop's own handler.
 */
#include "common/widgets/CStaticLink.h"

#include "platform/gdi/Dc.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {
CStaticLink::Opener& CurrentOpener() {
    // The static inside the function is built on first use, so SetOpener works even during
    // start-up of other static objects.
    static CStaticLink::Opener opener;
    return opener;
}
} // namespace

void CStaticLink::SetOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

bool CStaticLink::Target::Navigate() const {
    if (text.empty()) {
        return false;
    }
    if (CurrentOpener()) {
        return CurrentOpener()(text);
    }
    // fromUserInput completes an address typed without a scheme, which a plain QUrl would take as
    // a relative path.
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(text)));
}

CStaticLink::CStaticLink(const std::string& target, bool autoDelete, QWidget* parent)
    : QWidget(parent), m_bDeleteOnDestroy(autoDelete), m_timers(this, [this](int id) { OnTimer(id); }) {
    m_link.text = target;
    // A link of its own window goes when that window is closed; a child goes with its parent anyway.
    setAttribute(Qt::WA_DeleteOnClose, autoDelete);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

CStaticLink::~CStaticLink() = default;

void CStaticLink::paintEvent(QPaintEvent*) {
    if (!m_bFontMade) {
        m_font = gdi::Font("宋体", 12);
        m_bFontMade = true;
    }
    gdi::Dc dc(this);
    dc.SelectObject(m_font);
    dc.SetTextColor(m_color);
    dc.SetBkMode(gdi::TRANSPARENT);
    const unsigned align = m_nAlign == 1 ? gdi::DT_CENTER : m_nAlign == 2 ? gdi::DT_RIGHT : gdi::DT_LEFT;
    dc.DrawText(windowTitle().toStdString(), gdi::Rect{0, 0, width(), height()},
                align | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

void CStaticLink::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!m_bHover) {
        m_bHover = true;
        m_color = kHover;
        update();
        // The pointer is checked again every 100 ms until it has left; the timer is killed then,
        // so an idle link costs nothing.
        m_timers.Set(kHoverTimer, 100);
    }
}

void CStaticLink::OnTimer(int id) {
    if (id != kHoverTimer) {
        return;
    }
    // underMouse also ends the hover when another widget covers the link at the pointer's
    // position.
    if (!rect().contains(mapFromGlobal(QCursor::pos())) || !underMouse()) {
        m_bHover = false;
        m_timers.Kill(kHoverTimer);
        m_color = kNormal;
        update();
    }
}

void CStaticLink::timerEvent(QTimerEvent* event) {
    if (!m_timers.Handle(event)) {
        QWidget::timerEvent(event);
    }
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Letting go outside the link cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // The title stands in for an empty target and is stored, so later title changes no longer
    // alter where the link leads.
    if (m_link.text.empty()) {
        m_link.text = windowTitle().toStdString();
    }
    if (m_link.text.empty()) {
        return;
    }
    if (!m_link.Navigate()) {
        QApplication::beep();
        return;
    }
    m_bVisited = true;
    m_color = kVisited;
    update();
}
