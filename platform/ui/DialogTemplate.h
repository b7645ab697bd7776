#pragma once

#include <string>
#include <utility>
#include <vector>

// A dialog described as its resource template: size and control rectangles in dialog units, the font
// they are measured with, and the controls by numeric id. Dialogs register their templates once and
// are constructed with the template's id.
namespace ui {

enum class ControlKind {
    Static,    // text label
    Picture,   // an empty static that its dialog paints or fills with a bitmap
    Edit,      // one-line edit (multi-line with kMultiLine)
    Button,    // push button
    DefButton, // the default push button
    CheckBox,
    Radio,
    GroupBox,
    ComboBox, // drop-down list (editable with kEditable)
    ListBox,
    ListView,
    TreeView,
    Progress, // progress bar 0..100
    Custom,   // a place holder that the dialog fills with a control of its own
};

// Control styles.
inline constexpr unsigned kCentre = 0x1;      // static text centred
inline constexpr unsigned kRight = 0x2;       // static text right-aligned
inline constexpr unsigned kVCentre = 0x4;     // static text vertically centred
inline constexpr unsigned kBorder = 0x8;      // thin border
inline constexpr unsigned kPassword = 0x10;   // edit shows bullets
inline constexpr unsigned kMultiLine = 0x20;  // edit of several lines
inline constexpr unsigned kReadOnly = 0x40;   // edit that cannot be changed
inline constexpr unsigned kEditable = 0x80;   // combo box with an edit
inline constexpr unsigned kHidden = 0x100;    // created invisible
inline constexpr unsigned kDisabled = 0x200;  // created disabled
inline constexpr unsigned kNoTabStop = 0x400; // skipped by Tab

// Dialog styles.
inline constexpr unsigned kPopup = 0x1;           // no caption, no border: the dialog paints its own frame
inline constexpr unsigned kThinBorder = 0x2;      // a one-pixel border, no caption
inline constexpr unsigned kCaption = 0x4;         // the window manager's title bar with the caption
inline constexpr unsigned kCentred = 0x8;         // centred on the screen
inline constexpr unsigned kDisabledDialog = 0x10; // takes no input
inline constexpr unsigned kChild = 0x20;          // a child panel inside another window

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = 0;
    std::string text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    unsigned style = 0;
};

struct DialogTemplate {
    int id = 0;
    int cx = 0;
    int cy = 0;
    std::string caption;
    unsigned style = kCaption | kCentred;
    std::string faceName = "宋体";
    int pointSize = 9;
    std::vector<ControlTemplate> controls;

    // A template in the default font, as the registration tables write them.
    static DialogTemplate Make(int id, int cx, int cy, unsigned style, std::vector<ControlTemplate> controls) {
        DialogTemplate t;
        t.id = id;
        t.cx = cx;
        t.cy = cy;
        t.style = style;
        t.controls = std::move(controls);
        return t;
    }
};

class DialogTemplates {
public:
    // Registers a template; a later one of the same id replaces it.
    static void Add(DialogTemplate tpl);
    // The template of the id, or null.
    static const DialogTemplate* Find(int id);
};

} // namespace ui
