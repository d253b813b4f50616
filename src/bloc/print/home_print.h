#pragma once

#include "bloc/print/label_printer.h"
#include "entity/device_excel.h"

#include <QList>

// The home screen's prints: labels in the Roboto layout from the print dialog's fields, through the
// home bloc's own print URL and with the home bloc's texts. `reporter.texts` is PrintTexts::Home.
namespace label_print::home {

// One job, posted once; nothing is sent when printUrl is empty. The job is not logged.
QCoro::Task<> printInformation(PrintReporter reporter, QString printUrl, QString deviceId, QString vCode,
    QString imsi, QString model, QString input, QString address, QString manufacturer);

// The rows one after the other, each job once the previous job's reply has been handled. The rows
// are those passed in: rows imported while the list prints wait for the next print.
QCoro::Task<> printFromFile(PrintReporter reporter, QString printUrl, QList<DeviceExcel> rows, QString model,
    QString input, QString address, QString manufacturer);

} // namespace label_print::home
