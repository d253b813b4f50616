#include "bloc/v3_family/v3_family_descriptor.h"

namespace v3family {

const V3FamilyDescriptor& tarnV3Descriptor()
{
    static const V3FamilyDescriptor descriptor = [] {
        V3FamilyDescriptor d;
        d.pollClassD = true;
        d.pollPlayer = true;
        d.pollInternet = true;
        d.identityTakesIotKey = true;
        d.identityTakesMqttBroker = true;
        d.startingModel = QStringLiteral("VIREL");
        d.stepFourPushesDefaultIdentity = true;
        d.ssh.saveCommand = QStringLiteral("tarnp_info -u ");
        d.ssh.password = DeviceSshValues::Password::DeviceSsh;
        d.ssh.failureText = QStringLiteral("ssh not connect");
        d.ssh.logsCommand = true;
        d.ssh.outputLogPrefix = QStringLiteral("123213 ");
        d.ssh.clockLogPrefix = QStringLiteral("ssh ");
        d.ssh.saveDialogSize = { 600, 450 };
        d.ssh.saveOutputHeight = 350;
        d.ssh.savePrintRowGap = 5;
        d.ssh.printButtons = { { QStringLiteral("In 2 nhãn"), 2 }, { QStringLiteral("In 4 nhãn"), 4 } };
        return d;
    }();
    return descriptor;
}

} // namespace v3family
