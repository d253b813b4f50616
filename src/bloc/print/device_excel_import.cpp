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
        for (const XlsxRow& row : book->rows(name).value_or(QList<XlsxRow>())) {
            if (row.cell(columnB) == u"ID")
                continue;
            DeviceExcel device { row.cell(columnC), row.cell(columnD), row.cell(columnE) };
            if (device.deviceId.isEmpty() && device.vCode.isEmpty() && device.imsi.isEmpty())
                continue;
            debugLog(u">>>"_s + device.deviceId + u'-' + device.vCode + u'-' + device.imsi);
            devices.append(device);
        }
    }
    return devices;
}

} // namespace label_print
