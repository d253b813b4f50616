/*
 * Builds the fixed settings of the v3 gateway and the encoder v3, which differ in polling,
 * starting model and step 4 but share their SSH values. The first-read delay and poll period are
 * not set here, so both keep the struct's 3000 and 5000 ms.
 */
#include "bloc/v3_family/v3_family_descriptor.h"

namespace v3family {

const V3FamilyDescriptor& tarnV3Descriptor()
{
    // Built once, on the first call, and kept until the process ends, so holders such as
    // V3PageState can store a reference to it.
    static const V3FamilyDescriptor descriptor = [] {
        V3FamilyDescriptor d;
        d.pollClassD = true;
        d.pollPlayer = true;
        d.pollInternet = true;
        d.identityTakesIotKey = true;
        d.identityTakesMqttBroker = true;
        d.startingModel = QStringLiteral("VIREL");
        d.stepFourPushesDefaultIdentity = true;
        d.ssh = v3SshValues();
        return d;
    }();
    return descriptor;
}

const V3FamilyDescriptor& encV3Descriptor()
{
    static const V3FamilyDescriptor descriptor = [] {
        V3FamilyDescriptor d;
        // No class-D amplifier and no health check: only the player is polled.
        d.pollClassD = false;
        d.pollPlayer = true;
        d.pollInternet = false;
        d.identityTakesIotKey = true;
        d.identityTakesMqttBroker = true;
        // V3PageState starts with this model and puts it back in forgetDevice().
        d.startingModel = QStringLiteral("VIREL-ENC");
        // There is no default identity to push back: step 4 only forgets the device.
        d.stepFourPushesDefaultIdentity = false;
        d.ssh = v3SshValues();
        return d;
    }();
    return descriptor;
}

DeviceSshValues v3SshValues()
{
    DeviceSshValues ssh;
    ssh.saveCommand = QStringLiteral("tarnp_info -u ");
    ssh.password = DeviceSshValues::Password::DeviceSsh;
    ssh.failureText = QStringLiteral("ssh not connect");
    ssh.logsCommand = true;
    ssh.outputLogPrefix = QStringLiteral("123213 ");
    ssh.clockLogPrefix = QStringLiteral("ssh ");
    ssh.saveDialogSize = { 600, 450 };
    ssh.saveOutputHeight = 350;
    ssh.savePrintRowGap = 5;
    // The number beside each caption is the label count it names, so the two must change together.
    ssh.printButtons = { { QStringLiteral("In 2 nhãn"), 2 }, { QStringLiteral("In 4 nhãn"), 4 } };
    return ssh;
}

} // namespace v3family
