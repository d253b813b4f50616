#pragma once

#include <QString>

// Process-wide values the pages write and other parts read; none is kept across runs.
namespace GlobalVariable {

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
// The IoT-platform key and message path ("channels/" + first channel + "/messages/virelv3/d").
inline QString iotThingKey;
inline QString iotMessagePath;

// The MQTT test client's boxes: broker profiles, and the messages received during a visit.
inline const QString boxMqttBroker = QStringLiteral("hive-mqtt");
inline const QString boxMqttSubs = QStringLiteral("hive-subscription");

// The run's random version-4 UUID, lower-case, made at first use.
QString uuid();

} // namespace GlobalVariable
