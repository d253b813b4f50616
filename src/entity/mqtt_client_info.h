#pragma once

#include "entity/json/json_model.h"

// An MQTT broker profile of the MQTT test client, stored as its JSON text under its client
// identifier; every key is required.
struct MqttClientInfo {
    QString Name;
    QString ClientId;
    QString Host;
    qint64 Port = 0;
    QString Username;
    QString Password;
    bool SSLTLS = false;
    bool State = false; // the profile's connection is up

    static MqttClientInfo fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const MqttClientInfo&, const MqttClientInfo&) = default;
};
