#pragma once

#include <QEvent>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// Window messages between a control and the window that owns it: a control sends (handled at once) or
// posts (handled when the event loop gets to it) a numbered message with two parameters, and the owner
// adds a handler per message number. Any widget can receive them; nothing has to derive from a base.
namespace ui {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_USER = 0x0400;

// The header every notification record starts with.
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    int code = 0;
};
inline constexpr int NM_CLICK = -2;

using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;

// Adds the handler of one message to the window; a later handler of the same message replaces it. The
// handlers live as long as the window.
void OnMessage(QWidget* window, unsigned message, MessageHandler handler);

// Runs the window's handler now and answers its result; 0 when the window is null or has no handler.
LRESULT SendMessage(QWidget* window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message for the window's handler. A message still queued when the window goes is dropped.
void PostMessage(QWidget* window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues a message that carries a text: the handler's lParam is the address of a zero-terminated copy
// that the message owns until the handler returns, so the sender may change or lose its own text.
void PostTextMessage(QWidget* window, unsigned message, WPARAM wParam, std::string text);

// The event that carries a message; exposed so that a widget may also see messages in its own event().
class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, WPARAM wParam, LPARAM lParam);
    static QEvent::Type EventType();

    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;
    bool hasText = false;
    LRESULT result = 0;
    bool handled = false;
};

} // namespace ui
