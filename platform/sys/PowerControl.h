#pragma once

// Asks the system manager to power the machine off or to restart it, without forcing: programs and
// users may still refuse, and a user without the right is refused by the system.
namespace sys {

// True once the request was handed to the system manager.
[[nodiscard]] bool RequestPowerOff();
// True when the system manager accepted the request.
[[nodiscard]] bool RequestReboot();

} // namespace sys
