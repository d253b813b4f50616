#include "bloc/print/device_excel_import.h"

#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {
constexpr int columnB = 2, columnC = 3, columnD = 4, columnE = 5;

// ">>>" + id + "-" + code + "-" + IMSI, copied into one allocation: QString's operator+ and
// append each cost more than the copying, and a long sheet makes ten thousand of these.
QString logLine(const DeviceExcel& device)
{
    const QStringView parts[] = { u">>>", device.deviceId, u"-", device.vCode, u"-", device.imsi };
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString line(size, Qt::Uninitialized);
    QChar* out = line.data();
    for (const QStringView part : parts) {
        std::copy(part.begin(), part.end(), out);
        out += part.size();
    }
    return line;
}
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
        QStringList lines;
        const bool read = book->readRows(name, [&](const XlsxRowView& row) {
            if (row.isEmpty() || row.cell(columnB) == u"ID")
                return;
            DeviceExcel device { row.cell(columnC), row.cell(columnD), row.cell(columnE) };
            if (device.deviceId.isEmpty() && device.vCode.isEmpty() && device.imsi.isEmpty())
                return;
            lines.append(logLine(device));
            found.append(std::move(device));
        });
        if (!read)
            continue;
        devices += std::move(found);
        debugLogLines(lines);
    }
    return devices;
}

} // namespace label_print
