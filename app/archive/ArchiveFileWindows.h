#pragma once

#include <string>
#include <vector>

class CVELMApp;
class WindowServices;

// Files and folders dropped on the main window: the batch import dialog in folder or file mode.
void RunAutoImport(CVELMApp& app, WindowServices& windows, bool folderMode, const std::vector<std::string>& paths);
