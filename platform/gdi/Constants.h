/*
 * Gives the drawing layer its flag bits, mode numbers and index values as typed constexpr
 * constants. Two kinds share the file: bit flags that are combined with | and tested with & (text
 * formats, alignment, ExtTextOut options), and plain numbers that are compared whole or used in a
 * switch (styles, stock indexes, raster operations, mapping modes, capabilities). Some flags are
 * zero or contain the bits of another, so the right way to test a value depends on how it is
 * built. The hatch numbers double as indexes into a table in the device context.
 */
#pragma once

// The numbers the drawing code of the system passes, with their usual names and values, so that
// stored formats (pen and brush styles, text formats) keep their meaning.
namespace gdi {

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0;
// Zero like DT_TOP, so it cannot be tested with &: left and top are what remains when the other
// alignment bits are clear.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
// Also decides whether the vertical formats count: Dc::DrawText looks at DT_VCENTER and DT_BOTTOM
// for single-line text and starts at the top otherwise.
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_TABSTOP = 0x80;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_EXTERNALLEADING = 0x200;
// Turns Dc::DrawText into a measurement that changes the right and bottom of the rectangle and
// draws nothing.
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_INTERNAL = 0x1000;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_MODIFYSTRING = 0x10000;
inline constexpr unsigned DT_RTLREADING = 0x20000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;
inline constexpr unsigned DT_HIDEPREFIX = 0x100000;

// Pen styles.
inline constexpr unsigned PS_SOLID = 0;
inline constexpr unsigned PS_DASH = 1;
inline constexpr unsigned PS_DOT = 2;
inline constexpr unsigned PS_DASHDOT = 3;
inline constexpr unsigned PS_DASHDOTDOT = 4;
inline constexpr unsigned PS_NULL = 5;
inline constexpr unsigned PS_INSIDEFRAME = 6;
// Keeps the low four bits, enough for the styles 0 to 6 above: 0x10002 & 0xF is 2, PS_DOT.
inline constexpr unsigned PS_STYLE_MASK = 0xF;

// Brush styles and hatches.
inline constexpr unsigned BS_SOLID = 0;
inline constexpr unsigned BS_NULL = 1;
// Same value as BS_NULL, so one comparison covers both names, and a switch cannot hold a case for
// each.
inline constexpr unsigned BS_HOLLOW = BS_NULL;
inline constexpr unsigned BS_HATCHED = 2;
inline constexpr unsigned BS_PATTERN = 3;
// The hatches run from 0 to 5 without a gap because Dc::MakeBrush indexes its table of Qt patterns
// with them; renumbering one picks another pattern.
inline constexpr unsigned HS_HORIZONTAL = 0;
inline constexpr unsigned HS_VERTICAL = 1;
inline constexpr unsigned HS_FDIAGONAL = 2;
inline constexpr unsigned HS_BDIAGONAL = 3;
inline constexpr unsigned HS_CROSS = 4;
inline constexpr unsigned HS_DIAGCROSS = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment of TextOut.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_UPDATECP = 1;
inline constexpr unsigned TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 is 4 + 2), so test it as (align & TA_CENTER) == TA_CENTER, and
// before TA_RIGHT.
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_BOTTOM = 8;
// Contains the bit of TA_BOTTOM (24 is 16 + 8) and needs the same whole comparison, made before
// the test for TA_BOTTOM.
inline constexpr unsigned TA_BASELINE = 24;

// ExtTextOut options.
inline constexpr unsigned ETO_OPAQUE = 0x2;
inline constexpr unsigned ETO_CLIPPED = 0x4;

// Raster operations of the blits.
inline constexpr unsigned SRCCOPY = 0x00CC0020;
inline constexpr unsigned SRCPAINT = 0x00EE0086;
inline constexpr unsigned SRCAND = 0x008800C6;
inline constexpr unsigned SRCINVERT = 0x00660046;
inline constexpr unsigned NOTSRCCOPY = 0x00330008;
inline constexpr unsigned PATCOPY = 0x00F00021;
inline constexpr unsigned PATINVERT = 0x005A0049;
inline constexpr unsigned DSTINVERT = 0x00550009;
inline constexpr unsigned BLACKNESS = 0x00000042;
inline constexpr unsigned WHITENESS = 0x00FF0062;

// Line raster operations.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Clipping results.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Device capabilities.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// Font weights, character sets, qualities.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int GB2312_CHARSET = 134;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int CLIP_LH_ANGLES = 16;
inline constexpr int NONANTIALIASED_QUALITY = 3;
inline constexpr int ANTIALIASED_QUALITY = 4;

} // namespace gdi
