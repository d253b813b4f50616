#include "bloc/print/home_print.h"

namespace label_print::home {

QCoro::Task<> printInformation(PrintReporter reporter, QString printUrl, QString deviceId, QString vCode,
    QString imsi, QString model, QString input, QString address, QString manufacturer)
{
    if (printUrl.isEmpty())
        co_return;
    co_await printLabel(std::move(reporter), LabelFamily::Home,
        { deviceId, vCode, imsi, address, model, input, manufacturer }, printUrl, 0);
}

QCoro::Task<> printFromFile(PrintReporter reporter, QString printUrl, QList<DeviceExcel> rows, QString model,
    QString input, QString address, QString manufacturer)
{
    for (const DeviceExcel& row : rows) {
        if (printUrl.isEmpty())
            continue;
        co_await printInformation(
            reporter, printUrl, row.deviceId, row.vCode, row.imsi, model, input, address, manufacturer);
    }
}

} // namespace label_print::home
