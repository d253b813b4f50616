#pragma once

#include "bloc/device_ssh/device_ssh_values.h"
#include "bloc/v3_family/v3_family_descriptor.h"

// The three source-system editions of the gateway page.
enum class HtnEdition { Brask, Obel, Sarn };

namespace htn {

// The SSH session's values: the v3 gateway's for Brask and Obel; Sarn saves the identity inside
// its container ("docker exec -it openwrt " before the command, on a pseudo-terminal), logs in
// with the Sarn SSH password, logs "initTerminalSSH" before connecting and not the output.
DeviceSshValues sshValues(HtnEdition edition);

// The edition's bloc facts: class-D and player polled, no health check; Brask takes the IoT key
// and the MQTT broker from each identity, Obel and Sarn from the bootstrap check; step 4 pushes
// the default identity back.
const V3FamilyDescriptor& descriptor(HtnEdition edition);

} // namespace htn
