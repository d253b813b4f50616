#pragma once

#include "entity/json/json_model.h"

// One io port of "/io.json"; every key is required.
struct Port {
    qint64 addr = 0;
    QString name;
    qint64 enable = 0;
    qint64 value = 0;

    static Port fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const Port&, const Port&) = default;
};

// The io-port record ("/io.json") of the v3 family and the v2 gateway; the schedules are
// kept and written back exactly as the device gave them.
struct DeviceIoct {
    QList<Port> devices;
    QList<OrderedJson> schedules;

    static DeviceIoct fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceIoct&, const DeviceIoct&) = default;
};
