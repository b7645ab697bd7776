#pragma once

#include "platform/gdi/FontMap.h"

#include <QApplication>

// Widget tests need one application object for the whole run (off-screen platform).
inline void EnsureWidgetApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "velm_widget_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        gdi::FontMap::Install();
    }
}
