/*
 * Keeps one hover flag for a widget and turns each change of it into a repaint request to the
 * owner; Attach has to come first, as a missing owner silences the notices.
 */
#include "app/controls/CHoverTracker.h"

#include <QWidget>

void CHoverTracker::Attach(QWidget* owner, std::uint8_t options) {
    m_owner = owner;
    m_options = options;
}

void CHoverTracker::Notify() {
    if (m_owner == nullptr) {
        return;
    }
    if (m_options & kRepaint) {
        m_owner->update();
    }
    if (m_options & kFrameChange) {
        m_owner->updateGeometry();
        m_owner->update();
    }
}

bool CHoverTracker::OnMouseMove(QWidget* window) {
    if (window == nullptr) {
        window = m_owner;
    }
    if (!m_hover) {
        m_hover = true;
        m_tracked = window;
        Notify();
        return true;
    }
    // Only the tracked window changes here, so a late leave from the previous one is ignored.
    if (window != m_tracked) {
        m_tracked = window;
    }
    return false;
}

bool CHoverTracker::OnMouseLeave(QWidget* window) {
    if (window == nullptr) {
        window = m_owner;
    }
    if (!m_hover || window != m_tracked) {
        return false;
    }
    m_hover = false;
    Notify();
    return true;
}
