#pragma once

class CVELMApp;
struct ArchiveWindowHooks;
struct WindowDialogs;

// Registers the archive page as the main view's archive panel and the archive window for every opener:
// the page's links, the main view's commands, the home panel's search and the offline start-up. The
// archive window is handed the hooks, which outlive it; the manual warning and page-image dialogs go in.
void RegisterArchiveWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks);
