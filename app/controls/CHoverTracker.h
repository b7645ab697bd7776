#pragma once

#include <cstdint>

class QWidget;

// Gives a window a hover state: the first mouse move over it sets the state and (by the options)
// repaints the window or refreshes its frame; the leave of the tracked window clears it again.
class CHoverTracker {
public:
    static constexpr std::uint8_t kRepaint = 0x1;
    static constexpr std::uint8_t kFrameChange = 0x2;

    void Reset() { m_hover = false; }
    void Attach(QWidget* owner, std::uint8_t options);
    bool IsHover() const { return m_hover; }
    // Each takes the window that got the message (null: the owner) and answers whether the hover state
    // changed.
    bool OnMouseMove(QWidget* window = nullptr);
    bool OnMouseLeave(QWidget* window = nullptr);

private:
    void Notify();

    QWidget* m_owner = nullptr;
    QWidget* m_tracked = nullptr;
    std::uint8_t m_options = 0;
    bool m_hover = false;
};
