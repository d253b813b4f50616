#pragma once

#include "entity/json/json_model.h"

// System block of the v3-family about record; every text reads "--" when absent.
struct SystemInfo {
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
    QString gsm_model;
    QString gsm_revision;
    QString gsm_imei;
    QString gsm_imsi;
    QString gsm_phone;

    static SystemInfo fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const SystemInfo&, const SystemInfo&) = default;
};

// About record of a v3-family device ("/about.json").
struct V3About {
    SystemInfo systemInfo;
    QString wanInfo;

    static V3About fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3About&, const V3About&) = default;
};
