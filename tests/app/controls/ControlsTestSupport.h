#pragma once

#include "tests/app/AppTestSupport.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

// A window that owns controls in the tests and writes down the messages they send it.
class MessageHost : public QWidget {
public:
    struct Received {
        unsigned message = 0;
        ui::WPARAM wParam = 0;
        ui::LPARAM lParam = 0;
        // What the handler read behind lParam, by the reader the test gave.
        std::string detail;
    };

    explicit MessageHost(QWidget* parent = nullptr) : QWidget(parent) {}

    // Records the message; reader (optional) reads lParam while the message is being handled.
    void Listen(unsigned message, std::function<std::string(ui::LPARAM)> reader = {}) {
        ui::OnMessage(this, message, [this, message, reader](ui::WPARAM w, ui::LPARAM l) {
            received.push_back({message, w, l, reader ? reader(l) : std::string()});
            return ui::LRESULT(0);
        });
    }

    std::vector<Received> received;
};

inline void PumpEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Pixels of a widget as it shows on the screen, children included.
inline QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A fixture base that makes the application before the fixture's widget members exist.
class WidgetFixture : public ::testing::Test {
protected:
    WidgetFixture() { EnsureApp(); }
};
