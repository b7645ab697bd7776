#pragma once

#include "app/controls/CHoverTracker.h"
#include "platform/gdi/Colour.h"

#include <QAbstractButton>

// A small flat button whose face follows the system highlight colour while the mouse is over it.
class CHoverButton : public QAbstractButton {
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    bool m_bDrawFocus = true;
    gdi::COLORREF m_crFace;
    bool IsHover() const { return m_tracker.IsHover(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool IsDialogDefault() const;
    CHoverTracker m_tracker;
};
