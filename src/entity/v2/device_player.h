#pragma once

#include "entity/json/json_model.h"

#include <optional>

// Player record of a v2 gateway ("/player.json?mid=1&chunk=1&ts=1"). Every key may be absent;
// texts and list elements may be null (no value), and a null playlist entry reads as an
// empty list.
struct DevicePlayer {
    std::optional<QString> playing;
    QList<std::optional<qint64>> selected;
    std::optional<QString> detail;
    QList<QList<std::optional<qint64>>> playlist;

    static DevicePlayer fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DevicePlayer&, const DevicePlayer&) = default;
};
