/*
 * Hands out the shared fonts; each is built on the first call of its function and lives until the
 * program ends, so callers get a reference to the same object and never own it.
 */
#include "app/controls/CAppFonts.h"

#include "platform/gdi/Constants.h"

const gdi::Font& CAppFonts::Small() {
    static const gdi::Font font("宋体", 12, 0);
    return font;
}

const gdi::Font& CAppFonts::SmallBold() {
    static const gdi::Font font("宋体", 12, gdi::FW_BOLD);
    return font;
}

const gdi::Font& CAppFonts::Dialog() {
    static const gdi::Font font("宋体", 14, gdi::FW_NORMAL);
    return font;
}

const gdi::Font& CAppFonts::Large() {
    static const gdi::Font font("宋体", 28, gdi::FW_NORMAL);
    return font;
}

const gdi::Font& CAppFonts::Title() {
    static const gdi::Font font("黑体", 32, gdi::FW_BOLD);
    return font;
}

const gdi::Font& CAppFonts::Subtitle() {
    static const gdi::Font font("黑体", 18, gdi::FW_BOLD);
    return font;
}
