#include "bloc/htn/htn_edition.h"

#include "bloc/v3_family/v3_family_descriptor.h"

namespace htn {

DeviceSshValues sshValues(HtnEdition edition)
{
    DeviceSshValues values = v3family::tarnV3Descriptor().ssh;
    if (edition == HtnEdition::Sarn) {
        values.saveCommand = QStringLiteral("docker exec -it openwrt ") + values.saveCommand;
        values.savePty = true;
        values.password = DeviceSshValues::Password::SarnSsh;
        values.logsInit = true;
        values.outputLogPrefix = std::nullopt;
    }
    return values;
}

} // namespace htn
