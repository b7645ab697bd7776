#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"
#include "tests/ScreenTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

// One application object for the run, the program's own bitmaps as the current resources, and the
// helpers the widget tests share: pixels of a rendered widget and screenshots for people to look at.
inline void EnsureApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        gdi::FontMap::Install();
    }
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
}

inline QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

inline gdi::COLORREF PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return gdi::RGB(qRed(p), qGreen(p), qBlue(p));
}

// The first child of the type (our widgets carry no meta-object of their own, so findChild cannot tell them).
template <class T>
T* FindChild(QWidget& parent) {
    for (QWidget* widget : parent.findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(widget)) {
            return found;
        }
    }
    return nullptr;
}

inline bool SaveScreen(QWidget& widget, const std::string& name) {
    return SaveImage(widget.grab().toImage(), name);
}
