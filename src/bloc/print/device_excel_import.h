#pragma once

#include "entity/device_excel.h"

#include <QByteArray>
#include <QList>

namespace label_print {

// The devices of a workbook's sheet "data": columns C, D and E of each row (id, verification code,
// IMSI) as their stored text. A row whose column B reads "ID" is the header; a row with C to E
// all empty is skipped (sheets end in styled empty rows, each of which would print a blank label).
// Logs each sheet's name and each device read. No devices when the workbook cannot be read.
QList<DeviceExcel> importDevices(const QByteArray& workbook);

} // namespace label_print
