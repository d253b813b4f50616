#pragma once

#include "entity/json/json_model.h"

// System block of the v2 about record: every text reads "--" when absent; it carries the
// device's address "ip", and its modem keys come in another order than in SystemInfo.
struct V2SystemInfo {
    QString id;
    QString vcode;
    QString fvers;
    QString os_version;
    QString os_builddate;
    QString hw_version;
    QString sd_cid;
    QString fm;
    QString classd_version;
    QString classd_chipset;
    QString gsm_imei;
    QString gsm_model;
    QString gsm_revision;
    QString gsm_imsi;
    QString gsm_phone;
    QString ip;

    static V2SystemInfo fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V2SystemInfo&, const V2SystemInfo&) = default;
};

// About record of a v2 gateway ("/about.json"); "fmInfo" is required.
struct DeviceAbout {
    V2SystemInfo systemInfo;
    QString wanInfo;
    QString fmInfo;

    static DeviceAbout fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const DeviceAbout&, const DeviceAbout&) = default;
};
