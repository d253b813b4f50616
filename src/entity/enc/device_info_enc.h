#pragma once

#include "entity/json/json_model.h"

// Identity and all settings of the legacy encoder ("/index.json"); every key is required.
// "streamingPort" and "audioSource" are texts here, "vCode" an integer.
struct DeviceInfoEnc {
    QString tarnId;
    qint64 vCode = 0;
    QString version;
    DateTime time;
    QString lanIp;
    QString lanSubnet;
    QString lanGateway;
    qint64 mqttSecurity = 0;
    QString mqttServer;
    qint64 mqttPort = 0;
    QString mqttTopic;
    QString streamingServer;
    QString streamingPort;
    QString mountPoint;
    QString audioSource;
    qint64 mobileMode = 0;
    QString mobileApn;
    qint64 genericCycle = 0;
    qint64 statusCycle = 0;
    qint64 volume = 0;
    qint64 fmVolume = 0;
    qint64 fmMode = 0;
    qint64 fmRssiThr = 0;
    qint64 simMode = 0;

    static DeviceInfoEnc fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceInfoEnc&, const DeviceInfoEnc&) = default;
};
