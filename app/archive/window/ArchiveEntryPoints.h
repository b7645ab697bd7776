#pragma once

class CVELMApp;

// Registers the archive page as the main view's archive panel and the archive window for every opener:
// the page's links, the main view's commands, the home panel's search and the offline start-up.
void RegisterArchiveWindows(CVELMApp& app);
