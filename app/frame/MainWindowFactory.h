#pragma once

#include <string>

class CVELMApp;
class QWidget;
struct WindowDialogs;
namespace shell {
struct StartupExtensions;
}

// The main window for the logged-in user: frame, view and document, the main menu pruned for the user
// and the flat pop-up look, shown maximised, with the dialogs the later subsystems bring. Null when the
// window cannot be made.
QWidget* CreateMainWindow(CVELMApp& app, const WindowDialogs& dialogs, const std::string& documentFile);

// Has the start-up create the main window after the login; the dialogs outlive every main window.
void RegisterMainWindow(const WindowDialogs& dialogs, shell::StartupExtensions& startup);
