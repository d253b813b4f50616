#pragma once

#include <QString>

// A device model and its input power, as printed on a label (GlobalVariable::deviceTypes).
struct DeviceType {
    QString model;
    QString input;

    friend bool operator==(const DeviceType&, const DeviceType&) = default;
};
