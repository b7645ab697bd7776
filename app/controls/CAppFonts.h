#pragma once

#include "platform/gdi/Font.h"

// The six shared fonts of the main program, made once at start-up and never changed.
class CAppFonts {
public:
    static const gdi::Font& Small();     // "宋体" 12
    static const gdi::Font& SmallBold(); // "宋体" 12 bold: dialog captions, lists, page titles
    static const gdi::Font& Dialog();    // "宋体" 14: controls of most dialogs
    static const gdi::Font& Large();     // "宋体" 28
    static const gdi::Font& Title();     // "黑体" 32 bold
    static const gdi::Font& Subtitle();  // "黑体" 18 bold
};
