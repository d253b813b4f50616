#pragma once

#include "entity/device_excel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Hand-built XLSX containers for reader tests: any parts, in the given order, so a test can
// show exactly the XML shape it is about.
using ZipParts = QList<std::pair<QString, QByteArray>>;

// Zips the parts (deflated, or stored when `stored` is set, so a test can damage their bytes).
QByteArray makeZip(const ZipParts& parts, bool stored = false);

// The parts of a workbook whose sheets are named as given and hold the given <sheetData> bodies,
// with the given shared strings (no shared-strings part when the list is empty).
ZipParts workbookParts(
    const QList<std::pair<QString, QByteArray>>& sheets, const QList<QByteArray>& sharedStrings = {});

// A workbook whose sheet "data" holds the header row ("ID" in column B), then one row per device:
// its id, verification code and IMSI in columns C, D and E, stored inline, as the import reads them.
QByteArray deviceWorkbook(const QList<DeviceExcel>& devices);

// `count` devices numbered from 1: "TARN00000001", a six-digit code, an IMSI.
QList<DeviceExcel> numberedDevices(int count);
