#pragma once

#include <functional>

// SIGTERM and SIGINT as events of the program's event loop (the headless service under its unit stops so):
// the first runs the handler, a second ends the event loop at once.
namespace service {

// False when the handler cannot be installed.
bool OnTermination(std::function<void()> handler);

} // namespace service
