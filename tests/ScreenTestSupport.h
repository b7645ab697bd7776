#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <string>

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
