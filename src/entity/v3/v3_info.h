#pragma once

#include "entity/json/json_model.h"

// Identity and connection record of a v3 gateway or a source-system edition ("/index.json").
// The first seven keys are required; the rest fall back to the empty text, 0 or an empty
// list. An absent "mqttPort" reads as 0, which the pages take as "no broker given".
struct V3Info {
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

    static V3Info fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3Info&, const V3Info&) = default;
};
