#pragma once

#include "entity/json/json_model.h"

// Modem record of the legacy encoder ("/gsm.json"): six required texts, no "phone", and
// "imsi" last.
struct DeviceGsmEnc {
    QString imei;
    QString model;
    QString revision;
    QString gsm;
    QString data;
    QString imsi;

    static DeviceGsmEnc fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceGsmEnc&, const DeviceGsmEnc&) = default;
};
