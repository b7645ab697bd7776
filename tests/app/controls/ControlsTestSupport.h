#pragma once

#include "platform/ui/Messages.h"
#include "tests/app/AppTestSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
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

// How many pixel columns of the band hold dark ink: the width a text takes on a light background.
inline int InkColumns(const QImage& image, const QRect& band) {
    int columns = 0;
    for (int x = std::max(0, band.left()); x <= std::min(image.width() - 1, band.right()); ++x) {
        bool ink = false;
        for (int y = std::max(0, band.top()); y <= std::min(image.height() - 1, band.bottom()) && !ink; ++y) {
            const QRgb p = image.pixel(x, y);
            ink = qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110;
        }
        columns += ink ? 1 : 0;
    }
    return columns;
}

// The rightmost pixel column of the band that holds dark ink, -1 for none: where a text ends. A text
// whose "&" were taken as a mnemonic mark ends a character earlier; its underline cannot hide that.
inline int InkRight(const QImage& image, const QRect& band) {
    for (int x = std::min(image.width() - 1, band.right()); x >= std::max(0, band.left()); --x) {
        for (int y = std::max(0, band.top()); y <= std::min(image.height() - 1, band.bottom()); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110) {
                return x;
            }
        }
    }
    return -1;
}

// A fixture base that makes the application before the fixture's widget members exist.
class WidgetFixture : public ::testing::Test {
protected:
    WidgetFixture() { EnsureApp(); }
};
