#pragma once

#include "platform/ui/core/MessageBox.h"

namespace ui {

// Shows a message as a modal box with the icon, buttons and default button the flags ask for, with the
// button texts of a Chinese desktop, and answers the id of the button chosen.
int PresentMessageBox(const ShownMessage& message);

// Installs PresentMessageBox as the presenter of ui::MessageBox; done once at start-up.
void InstallMessageBoxPresenter();

} // namespace ui
