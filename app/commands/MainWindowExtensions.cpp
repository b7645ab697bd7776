/*
 * Keeps the one shared set of main-window hooks, built on first use, so registration during static
 * initialisation already finds it constructed.
 */
#include "app/commands/MainWindowExtensions.h"

MainWindowExtensions& MainWindowExt() {
    static MainWindowExtensions extensions;
    return extensions;
}
