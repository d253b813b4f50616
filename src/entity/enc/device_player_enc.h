#pragma once

#include "entity/json/json_model.h"

// Player record of the legacy encoder ("/player.json"); every key is required and no list
// element may be null.
struct DevicePlayerEnc {
    QString playing;
    QList<qint64> selected;
    QString detail;
    QList<QList<qint64>> playlist;

    static DevicePlayerEnc fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DevicePlayerEnc&, const DevicePlayerEnc&) = default;
};
