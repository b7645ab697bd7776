/*
 * Keeps the row view filling the frame and accepts mouse presses and releases, because Qt would
 * hand ignored ones on to the parent widget.
 */
#include "app/controls/CPopupFrame.h"

#include "app/controls/CPopupView.h"

#include <QMouseEvent>

CPopupFrame::CPopupFrame(QWidget* parent, CEditSearch* edit) : QFrame(parent), m_pEdit(edit) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The frame is the view's Qt parent and deletes it.
    m_pView = new CPopupView(this, edit);
    m_pView->setGeometry(rect());
    m_pView->show();
}

CPopupFrame::~CPopupFrame() = default;

void CPopupFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_pView->setGeometry(rect());
}

void CPopupFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void CPopupFrame::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
