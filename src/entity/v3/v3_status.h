#pragma once

#include "entity/json/json_model.h"

// Status of a v3-family device ("/status.json"); texts read as empty and "spkerr" as 0 when absent.
struct V3Status {
    QString uptime;
    QString sd;
    QString log;
    QString mobile;
    QString server;
    QString fm;
    qint64 spkerr = 0;
    QString streamBack;

    static V3Status fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const V3Status&, const V3Status&) = default;
};
