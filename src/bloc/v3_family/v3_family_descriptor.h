#pragma once

#include "bloc/device_ssh/device_ssh_values.h"

#include <QString>

// What a v3-family bloc and the page state over it differ in, as data: which polls run and how
// often, whether the identity record sets the IoT key (and the MQTT broker), the starting model
// text, what step 4 does with the identity, and the SSH session's values. How the page looks is
// the page's business (its layout lives with the pages).
struct V3FamilyDescriptor {
    bool pollClassD = true;
    bool pollPlayer = true;
    bool pollInternet = false;
    int firstReadDelayMs = 3000;
    int pollPeriodMs = 5000;

    // Whether the IoT key and path (IotKeys) come from each identity record the page draws (the
    // other families take them from the bloc's bootstrap check), and with them the MQTT broker.
    bool identityTakesIotKey = true;
    bool identityTakesMqttBroker = true;
    QString startingModel = QStringLiteral("VIREL");
    bool stepFourPushesDefaultIdentity = true;

    DeviceSshValues ssh;
};

namespace v3family {

// The v3 gateway ("tarnV3").
const V3FamilyDescriptor& tarnV3Descriptor();
// The encoder v3 ("encV3").
const V3FamilyDescriptor& encV3Descriptor();

// The SSH values of the v3 gateway, the encoder v3 and the Brask and Obel editions: "tarnp_info -u ",
// the device SSH password, "ssh not connect", the 600 x 450 save dialog with "In 2 nhãn" and
// "In 4 nhãn".
DeviceSshValues v3SshValues();

} // namespace v3family
