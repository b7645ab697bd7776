#pragma once

#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/shell/WindowServices.h"

#include <set>
#include <vector>

class CVELMApp;
struct MenuAudience;
namespace shell {
struct StartupExtensions;
}

// What the subsystems' windows bring to the main window and the archive window. It outlives every main window the
// program makes: the program keeps one for its life, a test one for its own.
struct ProgramWiring {
    WindowDialogs dialogs;
    ArchiveWindowHooks archiveHooks;
};

// The program's wiring of the windows: every subsystem's dialogs, command handlers and the archive window's hooks,
// for the application given. The program and every test of its windows call it; none rebuilds it by hand.
void WireWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks);
// The same, and what the subsystems bring to the start-up: the main window after the login, network mode's
// start and the offline archive window.
void WireProgram(CVELMApp& app, ProgramWiring& wiring, shell::StartupExtensions& startup);

// The commands the main window offers the audience, wherever it offers them: the main menu pruned for it, the
// tree's context menu, the archive page's new-archive and sort menus, the task links under the tree, the home
// panel's quick links and the fold bar's button.
std::set<int> CommandsOffered(const MenuAudience& audience);
// Every audience the program has: each edition, the local Access and SQL Server modes, network mode for the
// administrator's office and for a reporting client, the administrator, a clerk with the edit right and a clerk
// whose rights take menus away.
std::vector<MenuAudience> EveryAudience();
// The editions whose menus or windows differ from the others.
const std::vector<int>& Editions();
