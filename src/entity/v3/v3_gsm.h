#pragma once

#include "entity/json/json_model.h"

// Modem record of a v3-family device ("/gsm.json"); every text reads "--" when absent. The v2
// gateway's modem record has the same keys, order and fallbacks (DeviceGsm).
struct V3Gsm {
    QString imei;
    QString model;
    QString revision;
    QString imsi;
    QString phone;
    QString gsm;
    QString data;

    static V3Gsm fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3Gsm&, const V3Gsm&) = default;
};
