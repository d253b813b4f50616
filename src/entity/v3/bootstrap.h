#pragma once

#include "entity/json/json_model.h"

// One channel of a thing on the IoT platform; "metadata" is held unchanged (null when absent).
struct MainfluxChannel {
    QString id;
    QString name;
    OrderedJson metadata;

    static MainfluxChannel fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const MainfluxChannel&, const MainfluxChannel&) = default;
};

// The IoT platform's bootstrap reply for one device. "content" is never read: it stays empty
// whatever the reply holds, and is written as the empty text.
struct Bootstrap {
    QString mainflux_id;
    QString mainflux_key;
    QList<MainfluxChannel> mainflux_channels;
    QString content;

    static Bootstrap fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const Bootstrap&, const Bootstrap&) = default;
};
