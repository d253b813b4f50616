/*
 * Prints labels through printLabel with the home family and a count of 0. The list print awaits
 * each single print before it starts the next, which keeps the labels in row order.
 */
#include "bloc/print/home_print.h"

namespace label_print::home {

QCoro::Task<> printInformation(PrintReporter reporter, QString printUrl, QString deviceId, QString vCode,
    QString imsi, QString model, QString input, QString address, QString manufacturer)
{
    if (printUrl.isEmpty())
        co_return;
    // Named first: GCC 12 destroys a braced temporary inside a co_await expression twice.
    LabelRequest request { deviceId, vCode, imsi, address, model, input, manufacturer };
    auto print = printLabel(std::move(reporter), LabelFamily::Home, std::move(request), printUrl, 0);
    co_await print;
}

QCoro::Task<> printFromFile(PrintReporter reporter, QString printUrl, QList<DeviceExcel> rows, QString model,
    QString input, QString address, QString manufacturer)
{
    for (const DeviceExcel& row : rows) {
        // With an empty URL each row is skipped, and the list completes with nothing sent.
        if (printUrl.isEmpty())
            continue;
        // The reporter is copied for each row; moving it would leave later rows without one.
        auto print = printInformation(
            reporter, printUrl, row.deviceId, row.vCode, row.imsi, model, input, address, manufacturer);
        co_await print;
    }
}

} // namespace label_print::home
