#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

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

// Saves the picture as <screens>/<name>.png; the name may lead through folders, which are made. A screen
// that cannot be saved fails the test: people look at these files, and a missing one must be noticed.
inline bool SaveImage(const QImage& image, const std::string& name) {
    const QString path = QStringLiteral(VELM_SCREENS_DIR "/") + QString::fromStdString(name) + QStringLiteral(".png");
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "the folder of the screen cannot be made: " << folder.toStdString();
        return false;
    }
    if (image.isNull() || !image.save(path)) {
        ADD_FAILURE() << "the screen cannot be saved: " << path.toStdString();
        return false;
    }
    return true;
}

inline bool SaveScreen(QWidget& widget, const std::string& name) {
    return SaveImage(widget.grab().toImage(), name);
}
