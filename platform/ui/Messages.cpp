/*
 * Delivers numbered messages to a widget as Qt events of one registered type. OnMessage hangs a
 * handler table on the widget as a child object that filters its events; sending and posting wrap
 * their arguments in a MessageEvent, and the filter looks up the handler when Qt delivers it. A
 * sent event lives on the sender's stack and carries the result back, while nobody reads the
 * result of a posted one.
 */
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <map>

namespace ui {

namespace {

// The handlers of one window, kept as a child object that watches the window's events.
class MessageHandlers : public QObject {
public:
    explicit MessageHandlers(QWidget* window) : QObject(window) {
        setObjectName(QStringLiteral("velm_message_handlers"));
        window->installEventFilter(this);
    }

    std::map<unsigned, MessageHandler> handlers;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != MessageEvent::EventType()) {
            return false;
        }
        auto* message = static_cast<MessageEvent*>(event);
        auto it = handlers.find(message->message);
        // The event then goes on to the widget's own event(), and result stays 0 unless something
        // there sets it.
        if (it == handlers.end()) {
            return false;
        }
        // A handler may replace handlers of this window; it runs from a copy.
        const MessageHandler handler = it->second;
        // The address is taken at delivery, from the event's own string, which goes when Qt
        // deletes the event.
        const LPARAM lParam = message->hasText ? reinterpret_cast<LPARAM>(message->text.c_str()) : message->lParam;
        message->result = handler(message->wParam, lParam);
        message->handled = true;
        return true;
    }
};

MessageHandlers* HandlersOf(QWidget* window, bool create) {
    // A deeper search could return the handlers of a widget nested inside this one.
    auto* found =
        window->findChild<MessageHandlers*>(QStringLiteral("velm_message_handlers"), Qt::FindDirectChildrenOnly);
    if (found == nullptr && create) {
        found = new MessageHandlers(window);
    }
    return found;
}

} // namespace

MessageEvent::MessageEvent(unsigned msg, WPARAM w, LPARAM l)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l) {}

QEvent::Type MessageEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void OnMessage(QWidget* window, unsigned message, MessageHandler handler) {
    if (window == nullptr) {
        return;
    }
    HandlersOf(window, true)->handlers[message] = std::move(handler);
}

LRESULT SendMessage(QWidget* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        return 0;
    }
    MessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(window, &event);
    return event.result;
}

void PostMessage(QWidget* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr) {
        // Qt takes ownership of a posted event and deletes it after delivery, so it must come from
        // new.
        QCoreApplication::postEvent(window, new MessageEvent(message, wParam, lParam));
    }
}

void PostTextMessage(QWidget* window, unsigned message, WPARAM wParam, std::string text) {
    if (window == nullptr) {
        return;
    }
    auto* event = new MessageEvent(message, wParam, 0);
    event->text = std::move(text);
    event->hasText = true;
    QCoreApplication::postEvent(window, event);
}

} // namespace ui
