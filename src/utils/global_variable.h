#pragma once

#include "platform/cloud_urls.h"
#include "platform/http_client.h"

#include <QString>

class Box;

// Values every part of the tool shares for the run.
namespace GlobalVariable {

// The open store boxes (opened at start-up; StoreError before that).
Box* boxSetting(); // "hive-setting"
Box* boxMqttBroker(); // "hive-mqtt"
Box* boxMqttSubs(); // "hive-subscription"

// Base64 of the device web user, ":" and the device web password of the current settings
// record (SettingRecord); "admin" and the empty password when it cannot be read.
QString deviceBasicCredential();
// Header sets of device reads and device form writes.
http::Headers httpHeaders();
http::Headers httpHeadersPost();
// The administration server's header set: empty until a login succeeds, then replaced whole
// by each successful login. Callers send it as it stands at the moment of the call. Its token is
// handed down to the log, which masks it by value.
http::Headers httpHeadersVirelAdmin();
void setHttpHeadersVirelAdmin(const http::Headers& headers);

// The run's random version-4 UUID, lower-case, made at first use.
QString uuid();

// Process-wide values the pages write and other parts read; none is kept across runs.
// The settings value device_ip as typed (scheme included): the prefix of every device request.
inline QString deviceAddress;
// The settings value streamback_url.
inline QString currentStreambackUrl;
// The window's logical size, stored by each page's build.
inline double screenWidth = 0;
inline double screenHeight = 0;
// The current device's MQTT broker.
inline QString mqttBrokerHost;
inline int mqttBrokerPort = 0;
// The IoT-platform key and message path are held with their device's id: IotKeys::process().

} // namespace GlobalVariable
