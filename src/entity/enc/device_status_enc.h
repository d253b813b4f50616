#pragma once

#include "entity/json/json_model.h"

// Status of the legacy encoder ("/status.json"): seven required texts.
struct DeviceStatusEnc {
    QString uptime;
    QString sd;
    QString log;
    QString mobile;
    QString server;
    QString loaded;
    QString fm;

    static DeviceStatusEnc fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceStatusEnc&, const DeviceStatusEnc&) = default;
};
