#pragma once

#include <QString>

// One spreadsheet row of device identities for label printing.
struct DeviceExcel {
    QString deviceId;
    QString vCode;
    QString imsi;

    friend bool operator==(const DeviceExcel&, const DeviceExcel&) = default;
};
Q_DECLARE_TYPEINFO(DeviceExcel, Q_RELOCATABLE_TYPE); // a long sheet's device list grows by moving bytes
