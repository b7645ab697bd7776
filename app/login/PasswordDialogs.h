#pragma once

class CSkinDialog;
class CSkinButton;

namespace gdi {
class Dc;
}

// What the two password dialogs share: the skinned initialisation with their two buttons bound as skin
// buttons, and the banner across the top below the title band.
namespace login {

void InitPasswordDialog(CSkinDialog& dialog, CSkinButton& ok, CSkinButton& cancel);
// Draws the banner bitmap across the dialog's width; answers the y below it.
int DrawDialogBanner(CSkinDialog& dialog, gdi::Dc& dc);

} // namespace login
