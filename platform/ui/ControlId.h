#pragma once

#include <string>
#include <string_view>

class QWidget;

// Controls of a dialog are found by the numeric ids the dialog templates give them, and every control
// has one "window text" whatever Qt widget stands behind it.
namespace ui {

void SetControlId(QWidget* control, int id);
// The control's id, or 0 when it has none.
int ControlId(const QWidget* control);
// The direct or indirect child of the window with the id, or null.
QWidget* FindControl(const QWidget* window, int id);

// The text a user sees on the control: a label's or button's caption, an edit's contents, a combo box's
// text; for our own controls, the window title, which they draw.
std::string GetWindowText(const QWidget* control);
void SetWindowText(QWidget* control, std::string_view text);

} // namespace ui
