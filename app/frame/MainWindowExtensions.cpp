/*
 * Holds the one shared MainWindowExtensions object, built on the first call.
 */
#include "app/frame/MainWindowExtensions.h"

MainWindowExtensions& MainWindowExt() {
    static MainWindowExtensions extensions;
    return extensions;
}
