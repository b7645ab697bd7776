#pragma once

class CVELMApp;
struct ArchiveWindowHooks;
struct WindowDialogs;
namespace shell {
struct StartupExtensions;
}

// Registers the archive page as the main view's archive panel and the archive window for every opener:
// the page's links, the main view's commands and the home panel's search. The archive window is handed the
// hooks, which outlive it; the manual warning and page-image dialogs go in.
void RegisterArchiveWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks);

// Puts the archive window of offline mode, read only and the program's only window, in the start-up's
// table; the hooks outlive the start-up.
void RegisterOfflineArchiveWindow(const ArchiveWindowHooks& hooks, shell::StartupExtensions& startup);
