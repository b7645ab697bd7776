/*
 * Both run systemctl through Spawn; only the reboot waits for its exit status.
 */
#include "platform/sys/PowerControl.h"

#include "platform/sys/Processes.h"

namespace sys {

bool RequestPowerOff() {
    return Spawn({"systemctl", "poweroff"}) > 0;
}

bool RequestReboot() {
    return Spawn({"systemctl", "reboot"}, SpawnOptions{false, true}) == 0;
}

} // namespace sys
