#include "bloc/print/device_excel_import.h"

#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {
constexpr int columnB = 2, columnC = 3, columnD = 4, columnE = 5;
}

QList<DeviceExcel> importDevices(const QByteArray& workbook)
{
    QList<DeviceExcel> devices;
    const auto book = XlsxWorkbook::fromData(workbook);
    if (!book)
        return devices;
    for (const QString& name : book->sheetNames()) {
        debugLog(name);
        if (name != u"data")
            continue;
        const auto rows = book->rows(name);
        if (!rows)
            continue;
        devices.reserve(devices.size() + rows->size());
        QStringList lines;
        lines.reserve(rows->size());
        for (const XlsxRow& row : *rows) {
            if (row.cell(columnB) == u"ID")
                continue;
            DeviceExcel device { row.cell(columnC), row.cell(columnD), row.cell(columnE) };
            if (device.deviceId.isEmpty() && device.vCode.isEmpty() && device.imsi.isEmpty())
                continue;
            // One allocation per line: a chain of operator+ reallocates at each step.
            QString line;
            line.reserve(5 + device.deviceId.size() + device.vCode.size() + device.imsi.size());
            line.append(u">>>"_s)
                .append(device.deviceId)
                .append(u'-')
                .append(device.vCode)
                .append(u'-')
                .append(device.imsi);
            lines.append(std::move(line));
            devices.append(std::move(device));
        }
        debugLogLines(lines);
    }
    return devices;
}

} // namespace label_print
