#pragma once

#include "entity/json/json_model.h"

// Class-D amplifier record of a v3-family device ("/classd.json"), as measured and as
// configured; texts read as empty and integers as 0 when absent.
struct V3ClassD {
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

    static V3ClassD fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3ClassD&, const V3ClassD&) = default;
};
