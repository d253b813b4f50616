#pragma once

#include "entity/device_excel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace label_print {

// The devices of a workbook's sheet "data": columns C, D and E of each row (id, verification code,
// IMSI) as their stored text. A row whose column B reads "ID" is the header; a row with C to E
// all empty is skipped (sheets end in styled empty rows, each of which would print a blank label).
// Logs each sheet's name and each device read. No devices when the workbook cannot be read.
QList<DeviceExcel> importDevices(const QByteArray& workbook);

// importDevices of the file at `path`, read and imported on a worker thread so that a workbook of
// any size holds up nothing; no devices when the file cannot be read. Imports run one at a time and
// come back through the event loop in the order they were asked for. Whoever awaits checks
// afterwards that its owner is still there.
QCoro::Task<QList<DeviceExcel>> importDevicesFromFile(QString path);

} // namespace label_print
