#pragma once

#include <QGuiApplication>

// Fonts and painting on images need a GUI application object; one is made for the whole test run.
namespace formstest {

inline void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_forms";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

} // namespace formstest
