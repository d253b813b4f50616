#pragma once

#include "entity/json/json_model.h"

// About record of the legacy encoder ("/about.json"): the system information as one text, and
// the WAN information as whatever JSON the device sends ("--" when absent).
struct DeviceAboutEnc {
    QString systemInfo;
    OrderedJson wanInfo = "--";

    // What the panel shows: a text as it is, any other JSON value as its compact JSON text.
    QString wanInfoText() const;

    static DeviceAboutEnc fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceAboutEnc&, const DeviceAboutEnc&) = default;
};
