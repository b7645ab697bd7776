#pragma once

class CVELMApp;
struct WindowDialogs;

// Puts the classified statistics and the person search into the main window's dialogs, and wires the
// refresh of the statistics tables and the record statistics into each new main window.
void RegisterStatistics(CVELMApp& app, WindowDialogs& dialogs);
