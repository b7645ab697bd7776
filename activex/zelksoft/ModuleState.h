#pragma once

#include <string>

// What the module keeps while it is loaded: how many of its objects (controls, pages, factory
// references) live and how many locks hold it, and its own file.
namespace zelksoft {

void ObjectCreated();
void ObjectDestroyed();
void LockModule(bool lock);
// True when nothing lives and nothing holds the module.
bool CanUnload();

// The absolute path of the module's file.
std::string ModulePath();

} // namespace zelksoft
