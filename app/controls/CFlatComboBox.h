#pragma once

#include "platform/gdi/Dc.h"

#include <QBasicTimer>
#include <QComboBox>

// The zoom combo of the archive window: a two-pixel frame that lies flat at rest, is raised while the
// mouse is over the combo or it has the focus, and sinks while it is pressed. A 10-millisecond timer
// follows the mouse once it has moved over the combo.
class CFlatComboBox : public QComboBox {
public:
    enum FrameState { kNormal = 1, kRaised = 2, kPressed = 3 };
    static constexpr int kTimerMs = 10;

    explicit CFlatComboBox(QWidget* parent = nullptr);
    ~CFlatComboBox() override;

    // The frame drawn last (for the look of the combo at a glance).
    int GetFrameState() const { return m_nFrameState; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

    int m_cxButton;
    bool m_bLBtnDown = false;
    bool m_bPainted = false;
    bool m_bHasFocus = false;
    bool m_bFlatLook = true;
    gdi::COLORREF m_clrBtnHilite = 0;
    gdi::COLORREF m_clrBtnShadow = 0;
    gdi::COLORREF m_clrBtnFace = 0;

    void hidePopup() override;

protected:
    // Draws the frame in a state with its two edge colours.
    virtual void DrawCombo(gdi::Dc& dc, int state, gdi::COLORREF topLeft, gdi::COLORREF bottomRight);
    // Whether the mouse pointer is inside the combo.
    virtual bool PointInRect() const;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

    void OnTimerTick();
    void ReadColours();

private:
    void PaintDefault(gdi::Dc& dc);
    void StartTracking();
    void ShowState(int state);

    QBasicTimer m_timer;
    int m_nFrameState = kNormal;
};
