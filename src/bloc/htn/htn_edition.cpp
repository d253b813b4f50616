/*
 * Derives what sets the three editions apart from the common v3 gateway values. sshValues()
 * adjusts the gateway's SSH values, editionDescriptor() puts them into a descriptor with the
 * polling and identity flags, and descriptor() hands out one shared instance per edition.
 */
#include "bloc/htn/htn_edition.h"

namespace htn {

DeviceSshValues sshValues(HtnEdition edition)
{
    // A copy, so the Sarn changes below leave the gateway's own descriptor as it is.
    DeviceSshValues values = v3family::tarnV3Descriptor().ssh;
    if (edition == HtnEdition::Sarn) {
        // Put in front, because saveInfoCommand() appends the quoted tester name at the end.
        values.saveCommand = QStringLiteral("docker exec -it openwrt ") + values.saveCommand;
        values.savePty = true;
        values.password = DeviceSshValues::Password::SarnSsh;
        values.logsInit = true;
        values.outputLogPrefix = std::nullopt;
    }
    return values;
}

namespace {

V3FamilyDescriptor editionDescriptor(HtnEdition edition)
{
    V3FamilyDescriptor d;
    d.pollClassD = true;
    d.pollPlayer = true;
    d.pollInternet = false;
    d.identityTakesIotKey = edition == HtnEdition::Brask;
    d.identityTakesMqttBroker = edition == HtnEdition::Brask;
    d.startingModel = QStringLiteral("VIREL");
    d.stepFourPushesDefaultIdentity = true;
    d.ssh = sshValues(edition);
    return d;
}

} // namespace

const V3FamilyDescriptor& descriptor(HtnEdition edition)
{
    // The first call builds all three; they then live until the program ends, so callers may keep
    // the reference.
    static const V3FamilyDescriptor brask = editionDescriptor(HtnEdition::Brask);
    static const V3FamilyDescriptor obel = editionDescriptor(HtnEdition::Obel);
    static const V3FamilyDescriptor sarn = editionDescriptor(HtnEdition::Sarn);
    switch (edition) {
    case HtnEdition::Brask:
        return brask;
    case HtnEdition::Obel:
        return obel;
    case HtnEdition::Sarn:
        break;
    }
    return sarn;
}

} // namespace htn
