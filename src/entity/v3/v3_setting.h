/*
 * Holds the device settings as plain integers with JSON conversion both ways. The defaulted
 * equality compares member by member, so two records match only when all ten agree.
 */
#pragma once

#include "entity/json/json_model.h"

// Settings of a v3-family device ("/settings.json"): ten required integers.
struct V3Setting {
    qint64 txtype = 0;
    qint64 sim = 0;
    qint64 mobileMode = 0;
    qint64 classd = 0;
    qint64 ioct = 0;
    qint64 fmVolume = 0;
    qint64 fmMode = 0;
    qint64 fmRssiThr = 0;
    qint64 activate = 0;
    qint64 volume = 0;

    static V3Setting fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3Setting&, const V3Setting&) = default;
};
