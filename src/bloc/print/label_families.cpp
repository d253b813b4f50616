/*
 * Gives each device family its own entry to printLabel. The entries differ in the LabelFamily they
 * pass and in whether they take a model and a count; one helper packs the label's fields. None of
 * them is a coroutine itself: each returns the task of printLabel, so awaiting an entry awaits the
 * print.
 */
#include "bloc/print/label_families.h"

namespace label_print {
namespace {

// Takes the address before the model, in the order of the LabelRequest fields, and leaves input
// and manufacturer empty. The parameters are all strings, so the compiler accepts a swapped pair.
LabelRequest deviceRequest(const QString& deviceId, const QString& vCode, const QString& imsi,
    const QString& address, const QString& model)
{
    return { deviceId, vCode, imsi, address, model, {}, {} };
}

} // namespace

// The print URL comes after the IMSI here, while the home screen's function takes it right after
// the reporter; a call copied from one to the other needs its arguments reordered.
QCoro::Task<> tarn_v3::printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count)
{
    return printLabel(std::move(reporter), LabelFamily::TarnV3,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, count);
}

QCoro::Task<> htn_obel::printInformation(PrintReporter reporter, QString deviceId, QString vCode,
    QString imsi, QString printUrl, QString deviceAddress, QString model, int count)
{
    return printLabel(std::move(reporter), LabelFamily::HtnObel,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, count);
}

QCoro::Task<> htn_sarn::printInformation(PrintReporter reporter, QString deviceId, QString vCode,
    QString imsi, QString printUrl, QString deviceAddress, QString model, int count)
{
    return printLabel(std::move(reporter), LabelFamily::HtnSarn,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, count);
}

QCoro::Task<> enc_v3::printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count)
{
    return printLabel(std::move(reporter), LabelFamily::EncV3,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, count);
}

QCoro::Task<> htn_brask::printInformation(PrintReporter reporter, QString deviceId, QString vCode,
    QString imsi, QString printUrl, QString deviceAddress, QString model, int count)
{
    return printLabel(std::move(reporter), LabelFamily::HtnBrask,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, count);
}

QCoro::Task<> tarn_v2::printInformation(PrintReporter reporter, QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model)
{
    // This family takes no count, so 0 is passed, as for the home prints.
    return printLabel(std::move(reporter), LabelFamily::TarnV2,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, model), printUrl, 0);
}

QCoro::Task<> tarn_enc::printInformation(PrintReporter reporter, QString deviceId, QString vCode,
    QString imsi, QString printUrl, QString deviceAddress, int count)
{
    // This family takes no model; the empty fifth argument keeps the address in its own field.
    return printLabel(std::move(reporter), LabelFamily::TarnENC,
        deviceRequest(deviceId, vCode, imsi, deviceAddress, {}), printUrl, count);
}

} // namespace label_print
