/*
 * Ties each bitmap number to a pixel size, a resource module and a short description in one
 * compile-time table, so code that makes or checks the artwork can walk the rows without opening a
 * module. The module in a row tells where the number is to be found, and cursors share the table
 * because their numbers are shifted by a base. Which colour is transparent is told only in the
 * description text; the colour constants after the table hold the matching values for drawing
 * code. Everything here is constant and keeps no state.
 */
#pragma once

#include <array>

// Every bitmap the program takes by number, with its size and the module that holds it: the program's
// own resources or the edition's resource module Drapnel. The artwork tool draws exactly these.
namespace resources {

// Three separate sets of bitmaps, each with its own holder. In the table below no number occurs
// twice, not even in two different modules, so a new row should take a number that is free in all
// three.
enum class Module { Program, Drapnel, Setup };

// Cursors are kept among the bitmaps under their resource number plus this base.
inline constexpr int kCursorBase = 20000;

// One row of the table, filled by position. The number, width and height are all plain ints, so
// two of them swapped still compile; keep the order number, width, height.
struct ArtworkEntry {
    // For a cursor this is the base plus its resource number: cursor 255 becomes 20255, which
    // keeps it apart from bitmap 255, the automatic scrolling picture of the archive window.
    int id;
    // Width of the whole bitmap in pixels, not of one picture in a strip. The menu icons are 17
    // pictures of 16 pixels, so their row says 17 * 16 = 272; another icon in the strip means a
    // wider row.
    int width;
    // The pictures of a strip lie side by side, so the height is that of a single picture: the
    // archive kinds are 80 x 16 for five pictures of 16 x 16.
    int height;
    // Moving a bitmap to another module means changing this as well as the place that holds the
    // picture, as the number alone does not tell the module.
    Module module;
    // Points to a string literal, which lives as long as the program and is never freed. A
    // transparent colour named here is plain text and has to agree with the constant used when
    // drawing.
    const char* what;
};

// The size is written out, so it has to follow each added or removed row. One row too many does
// not compile, but one too few does: the array then ends in a zeroed entry with number 0 and a
// null description. The rows are grouped by use and not sorted (266 comes after 271), so a lookup
// has to scan and cannot search by halves.
inline constexpr std::array<ArtworkEntry, 69> kArtwork = {{
    {142, 2, 37, Module::Program, "bottom band of skinned dialogs"},
    {143, 2, 37, Module::Program, "title band of skinned dialogs and panels"},
    {144, 14, 14, Module::Program, "close button under the pointer (black transparent)"},
    {145, 14, 14, Module::Program, "close button (RGB(145,0,0) transparent)"},
    {231, 16, 16, Module::Program, "order button: first place"},
    {232, 16, 16, Module::Program, "order button: tenth place"},
    {233, 16, 16, Module::Program, "order button: ninth place"},
    {234, 16, 16, Module::Program, "order button: eighth place"},
    {235, 16, 16, Module::Program, "order button: seventh place"},
    {236, 16, 16, Module::Program, "order button: sixth place"},
    {237, 16, 16, Module::Program, "order button: fifth place"},
    {238, 16, 16, Module::Program, "order button: fourth place"},
    {239, 16, 16, Module::Program, "order button: third place"},
    {240, 16, 16, Module::Program, "order button: second place"},
    {241, 16, 16, Module::Program, "move down (magenta transparent)"},
    {242, 16, 16, Module::Program, "move up (magenta transparent)"},
    {265, 7, 80, Module::Program, "fold button, tree shown (green transparent)"},
    {268, 7, 80, Module::Program, "unfold button, tree folded (green transparent)"},
    {271, 7, 1, Module::Program, "fold bar background"},
    {266, 11, 11, Module::Program, "drop button of the search box"},
    {1094, 48, 16, Module::Program,
     "check images of the check list header: none, unchecked, checked (magenta transparent)"},
    {319, 21, 22, Module::Program, "keyboard help picture"},
    {188, 451, 64, Module::Program, "banner of the offline password dialog and the About box"},
    {206, 482, 380, Module::Program, "default login picture (boxes and login area drawn on it)"},
    {252, 48, 48, Module::Program, "picture of the About box (magenta transparent)"},
    {130, 176, 16, Module::Program, "tree images: units, documents, person, warning discs (magenta transparent)"},
    {194, 3, 100, Module::Program, "banner strip of the main view, tiled right of the banner"},
    {195, 159, 228, Module::Program, "bottom-left picture of the main view"},
    {196, 159, 228, Module::Program, "bottom-right picture of the main view"},
    {207, 16, 16, Module::Program, "task link: add a unit (magenta transparent)"},
    {208, 16, 16, Module::Program, "task link: add a sub-unit (magenta transparent)"},
    {209, 16, 16, Module::Program, "task link: add a person (magenta transparent)"},
    {210, 16, 16, Module::Program, "task link: order (magenta transparent)"},
    {212, 16, 16, Module::Program, "task link: delete (magenta transparent)"},
    {321, 16, 16, Module::Program, "task link: new electronic archive (magenta transparent)"},
    {324, 32, 32, Module::Program, "file type box: Word (magenta transparent)"},
    {325, 32, 32, Module::Program, "file type box: Excel (magenta transparent)"},
    {326, 32, 32, Module::Program, "file type box: JPG (magenta transparent)"},
    {327, 32, 32, Module::Program, "file type box: PDF (magenta transparent)"},
    {216, 600, 230, Module::Program, "home panel background"},
    {221, 48, 48, Module::Program, "home quick link: data backup"},
    {222, 48, 48, Module::Program, "home quick link: report data"},
    {224, 48, 48, Module::Program, "home quick link: statistics"},
    {245, 2, 30, Module::Program, "header band of the task links"},
    {247, 272, 16, Module::Program, "main menu icons, 17 of 16 x 16 (magenta transparent)"},
    {199, 360, 20, Module::Drapnel, "footer line of the main view"},
    {202, 600, 100, Module::Drapnel, "banner of the main view"},
    {203, 330, 24, Module::Drapnel, "line under the login picture"},
    {1095, 16, 16, Module::Program, "image preview: zoom in (magenta transparent)"},
    {1097, 16, 16, Module::Program, "image preview: zoom out (magenta transparent)"},
    {1105, 16, 16, Module::Program, "image preview: best fit (magenta transparent)"},
    {1089, 16, 16, Module::Program, "image preview: one to one (magenta transparent)"},
    {1098, 16, 16, Module::Program, "image preview: turn right (magenta transparent)"},
    {1100, 16, 16, Module::Program, "image preview: turn left (magenta transparent)"},
    {1103, 16, 16, Module::Program, "image preview: save as (magenta transparent)"},
    {kCursorBase + 254, 24, 24, Module::Program, "cursor while a picture is dragged (magenta transparent)"},
    {kCursorBase + 255, 24, 24, Module::Program, "cursor over a picture that can be dragged (magenta transparent)"},
    {255, 16, 16, Module::Program, "archive window: automatic scrolling (magenta transparent)"},
    {256, 16, 16, Module::Program, "archive window: pan with the mouse (magenta transparent)"},
    {280, 162, 23, Module::Program,
     "archive page title links: new, sort, modify, each plain and hovered (magenta transparent)"},
    {283, 80, 16, Module::Program, "archive kinds: form, scanned, Excel, Word, PDF (magenta transparent)"},
    {312, 240, 60, Module::Program, "archive page bottom corner picture"},
    {313, 2, 60, Module::Program, "archive page bottom band, tiled"},
    {316, 16, 16, Module::Program, "archive window: keyboard help"},
    {317, 16, 16, Module::Program, "archive window: keyboard help under the pointer"},
    {128, 128, 128, Module::Setup, "program icon of the installer and of the installed entries"},
    {129, 500, 60, Module::Setup, "banner of the installer wizard"},
    {134, 150, 180, Module::Setup, "picture of the installer's finish page"},
    {178, 60, 48, Module::Setup, "emblem on the installer's banner"},
}};

// Transparent colours the callers pass with these bitmaps.
inline constexpr unsigned kCloseNormalKey = 0x000091; // RGB(145,0,0)
// For the close button under the pointer, number 144. It differs from the key of the plain button,
// so the two pictures cannot share one constant.
inline constexpr unsigned kCloseHoverKey = 0x000000;  // black
// Green sits in the middle byte, so the value reads the same whether red or blue is the low byte.
inline constexpr unsigned kFoldKey = 0x00FF00;        // green
// Red and blue are both full, so here too the byte order makes no difference; in the plain close
// button's key it does, as 145 is 0x91 and stands in the low byte as red.
inline constexpr unsigned kMagentaKey = 0xFF00FF;

} // namespace resources
