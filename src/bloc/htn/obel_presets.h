#pragma once

#include "platform/http_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

struct AppSetting;
class V3DeviceClient;

// The three broadcast-source platforms an Obel gateway can serve, written into the device's
// identity form "/index.htm": 1 "Quilla" (the operator's broadcast-content service), 2 "Morvan"
// (the province's source-information gateway), 3 "Kestal" (the national platform with the
// Kestal account). The platforms' addresses are deployment values ([obel_presets]); the
// accounts of 2 and 3 are credentials of the settings record.
namespace obel_presets {

// 2 and 3 name those presets; any other number is preset 1.
int presetNumber(int preset);

// The preset's form, members in the device's order: the token and registration endpoints,
// the account (2 and 3 only), the MQTT broker and port, the provider. None when one of its
// addresses is unset or under ".invalid", or preset 2 or 3 lacks its user or password: a
// half-set preset would cut the device off every platform.
std::optional<http::Fields> form(int preset, const AppSetting* setting);

// BlocHtnObel::changeConnectionInfo: the preset's form posted to "/index.htm". The log line
// leaves the account out; 200 shows "change connect info success, waiting device reboot",
// another status "fail " + body + " " + status, a failed request "fail " + reason + "}". A
// preset that is not configured writes nothing and shows "fail preset not configured". The
// accounts are read from the settings record when it is called.
QCoro::Task<> changeConnectionInfo(V3DeviceClient& client, int preset);

} // namespace obel_presets
