#include "bloc/bloc_home.h"

#include "bloc/print/home_print.h"
#include "platform/debug_log.h"

BlocHome::BlocHome()
{
    debugLog(QStringLiteral("Run BlocHome"));
    initSetting();
}

BlocHome::~BlocHome() = default;

void BlocHome::dispose()
{
    streamMessage().close();
    streamDeviceType().close();
    streamDeviceExcel().close();
}

void BlocHome::initSetting() { }

namespace {

label_print::PrintReporter homeReporter(BlocHome* bloc)
{
    return { bloc, [bloc](const QString& text) { bloc->sinkMessage(text); }, label_print::PrintTexts::Home };
}

} // namespace

QCoro::Task<> BlocHome::printInformation(QString deviceId, QString vCode, QString imsi, QString model,
    QString input, QString address, QString manufacturer)
{
    return label_print::home::printInformation(
        homeReporter(this), printUrl, deviceId, vCode, imsi, model, input, address, manufacturer);
}

QCoro::Task<> BlocHome::printFromFile(
    QList<DeviceExcel> rows, QString model, QString input, QString address, QString manufacturer)
{
    return label_print::home::printFromFile(
        homeReporter(this), printUrl, rows, model, input, address, manufacturer);
}

QCoro::Task<> BlocHome::checkPrintStatus(QByteArray replyBody)
{
    return label_print::checkPrintStatus(homeReporter(this), replyBody, printUrl);
}
