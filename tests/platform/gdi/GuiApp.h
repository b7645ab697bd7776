#pragma once

#include <QGuiApplication>

// Fonts and painting on images need a GUI application object; one is made for the whole test run.
inline void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_platform_gdi";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}
