#pragma once

class CVELMApp;

// Fills the main window's hooks with the classified statistics and the person search, and wires the
// refresh of the statistics tables and the record statistics into each new main window. Called before
// the main window is made; a later call takes the place of the earlier one.
void RegisterStatistics(CVELMApp& app);
