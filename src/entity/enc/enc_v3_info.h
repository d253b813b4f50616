#pragma once

#include "entity/json/json_model.h"

// Identity, connection and streaming settings of the encoder v3 ("/index.json"): the keys of
// V3Info plus five streaming keys, all nineteen required ("channels" and "monitoring" too).
struct EncV3Info {
    QString tarnId;
    QString vCode;
    QString version;
    DateTime time;
    QString lanIp;
    QString lanSubnet;
    QString lanGateway;
    QString bootstrapServer;
    qint64 mqttSecurity = 0;
    QString mqttServer;
    qint64 mqttPort = 0;
    QString thingId;
    QString thingKey;
    QList<QString> channels;
    QString streamingServer;
    qint64 streamingPort = 0;
    QString mountPoint;
    qint64 audioSource = 0;
    qint64 monitoring = 0;

    static EncV3Info fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const EncV3Info&, const EncV3Info&) = default;
};
