#pragma once

#include "entity/json/json_model.h"

// Identity and all settings of a v2 gateway ("/index.json"); every key is required and the
// verification code is an integer. The v2 page posts its fields back as the settings form.
struct DeviceInfo {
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
    qint64 txtype = 0;
    qint64 sim = 0;
    qint64 mobileMode = 0;
    qint64 classd = 0;
    qint64 iot = 0;
    qint64 activate = 0;
    qint64 volume = 0;
    qint64 fmVolume = 0;
    qint64 fmMode = 0;
    qint64 fmRssiThr = 0;

    static DeviceInfo fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};
