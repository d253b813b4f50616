#pragma once

#include "entity/json/json_model.h"

// Class-D amplifier record of a v2 gateway ("/classd.json"): an "info" text in front of the
// keys of V3ClassD, every key required.
struct DeviceClassD {
    QString info;
    qint64 monitorCh = 0;
    QString faultsz;
    QString szd;
    QString mute;
    qint64 threshold = 0;
    QString spk1;
    QString spk2;
    QString spk3;
    QString spk4;
    qint64 cfgMonitorCh = 0;
    qint64 cfgSzdLeft = 0;
    qint64 cfgSzdRight = 0;
    qint64 cfgMuteLeft = 0;
    qint64 cfgMuteRight = 0;
    qint64 cfgThreshold = 0;
    qint64 cfgSpk1Offset = 0;
    qint64 cfgSpk2Offset = 0;
    qint64 cfgSpk3Offset = 0;
    qint64 cfgSpk4Offset = 0;

    static DeviceClassD fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceClassD&, const DeviceClassD&) = default;
};
