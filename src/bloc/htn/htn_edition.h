#pragma once

#include "bloc/device_ssh/device_ssh_values.h"

// The three source-system editions of the gateway page.
enum class HtnEdition { Brask, Obel, Sarn };

namespace htn {

// The SSH session's values: the v3 gateway's for Brask and Obel; Sarn saves the identity inside
// its container ("docker exec -it openwrt " before the command, on a pseudo-terminal), logs in
// with the Sarn SSH password, logs "initTerminalSSH" before connecting and not the output.
DeviceSshValues sshValues(HtnEdition edition);

} // namespace htn
