#pragma once

#include <QApplication>

// Fonts, painting and widgets need one application object for the whole test run.
inline void EnsureQtApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_common";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}
