#include "bloc/print/device_excel_import.h"

#include "platform/debug_log.h"
#include "platform/deferred_result.h"
#include "platform/xlsx_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QGlobalStatic>
#include <QMetaObject>
#include <QThreadPool>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace label_print {
namespace {
constexpr int columnB = 2, columnC = 3, columnD = 4, columnE = 5;

// The imports' worker: one thread, so two workbooks picked one after the other are imported in that
// order. A global static: closing the dialog or the window waits for no import, the process's end
// does.
class ImportWorker : public QThreadPool {
public:
    ImportWorker() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(ImportWorker, importWorker)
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

QCoro::Task<QList<DeviceExcel>> importDevicesFromFile(QString path)
{
    using Result = DeferredResult<QList<DeviceExcel>>;
    auto result = std::make_shared<Result>();
    importWorker()->start([result, path] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            result->value = importDevices(file.readAll());
        // Completed on the window thread, where the waiter is: each import in its turn.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [result] { result->complete(); }, Qt::QueuedConnection);
    });
    Result::Awaiter imported { result };
    co_return co_await imported;
}

} // namespace label_print
