#pragma once

// SIGTERM and SIGINT end the event loop of the program (the headless service under its unit ends so).
namespace service {

// False when the handler cannot be installed.
bool QuitOnTermination();

} // namespace service
