#pragma once

#include "entity/json/json_model.h"

// Status of a v2 gateway ("/status.json"): the keys of V3Status, every one required.
struct DeviceStatus {
    QString uptime;
    QString sd;
    QString log;
    QString mobile;
    QString server;
    QString fm;
    qint64 spkerr = 0;
    QString streamBack;

    static DeviceStatus fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceStatus&, const DeviceStatus&) = default;
};
