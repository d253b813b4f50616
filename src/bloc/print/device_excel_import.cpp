#include "bloc/print/device_excel_import.h"

#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {
constexpr int columnB = 2, columnC = 3, columnD = 4, columnE = 5;
} // namespace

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
        // All or nothing: a sheet that turns out malformed part way gives no devices and logs none.
        QList<DeviceExcel> found;
        DebugLogLines lines;
        const bool read = book->readRows(name, [&](const XlsxRowView& row) {
            if (row.isEmpty() || row.cellIs(columnB, "ID"))
                return;
            DeviceExcel device { row.cell(columnC), row.cell(columnD), row.cell(columnE) };
            if (device.deviceId.isEmpty() && device.vCode.isEmpty() && device.imsi.isEmpty())
                return;
            lines.append({ u">>>", device.deviceId, u"-", device.vCode, u"-", device.imsi });
            found.append(std::move(device));
        });
        if (!read)
            continue;
        if (devices.isEmpty())
            devices.swap(found); // the usual one sheet: no copying of a long list
        else
            devices += std::move(found);
        debugLogLines(lines);
    }
    return devices;
}

} // namespace label_print
