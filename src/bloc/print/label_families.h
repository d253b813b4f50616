#pragma once

#include "bloc/print/label_printer.h"

// One print operation per device family, with the family's own arguments, for the page blocs'
// printInformation to call. Each reads the label settings afresh, builds the family's job and
// sends it; the count asks for four labels (two posts) when it is 4.
namespace label_print {

namespace tarn_v3 {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count);
}
namespace htn_obel {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count);
}
namespace htn_sarn {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count);
}
namespace enc_v3 {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count);
}
namespace htn_brask {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count);
}
// The v2 page has one button and no count: it always posts once.
namespace tarn_v2 {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model);
}
// The legacy encoder prints a fixed model.
namespace tarn_enc {
QCoro::Task<> printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, int count);
}

// Every bloc's checkPrintStatus is label_print::checkPrintStatus.

} // namespace label_print
