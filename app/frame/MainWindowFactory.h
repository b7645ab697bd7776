#pragma once

#include <string>

class CVELMApp;
class QWidget;

// The main window for the logged-in user: frame, view and document, the main menu pruned for the user
// and the flat pop-up look, shown maximised. Null when the window cannot be made.
QWidget* CreateMainWindow(CVELMApp& app, const std::string& documentFile);

// Makes the start-up create the main window after the login.
void RegisterMainWindow();
