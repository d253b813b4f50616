/*
 * Reads the label printer's address from the settings and passes it, with a reporter for the home
 * texts, to the label_print functions that do the printing. The default constructor runs start()
 * at once; after the Later one, start() has to run before printing, because printUrl is empty
 * until then. Login and print texts both end in sinkMessage.
 */
#include "bloc/bloc_home.h"

#include "bloc/admin_login.h"
#include "bloc/print/home_print.h"
#include "platform/debug_log.h"
#include "utils/setting_record.h"

BlocHome::BlocHome()
    : BlocHome(Later {})
{
    start();
}

BlocHome::BlocHome(Later) { }

void BlocHome::start()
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

// When the record is unreadable printUrl keeps its value, which is empty on the first run.
void BlocHome::initSetting()
{
    // A record that cannot be read is left as it is for the technician to put right in the
    // settings dialog; the holder logged why.
    if (const AppSetting* stored = SettingRecord::instance().readable())
        printUrl = stored->print_url;
    else
        debugLog(QStringLiteral("BlocHome: stored settings cannot be read"));
}

QCoro::Task<> BlocHome::loginVirelAdmin()
{
    // The sink holds its own copy of the guard and tests it for each text. No member is used after
    // the co_await, so no check follows it.
    OwnerGuard<BlocHome> self(this);
    // Named locals around co_await: GCC 12 destroys temporaries inside it twice.
    admin_login::MessageSink sink = [self](const QString& text) {
        if (self)
            self->sinkMessage(text);
    };
    auto login = admin_login::loginVirelAdmin(std::move(sink));
    co_await login;
}

namespace {

label_print::PrintReporter homeReporter(BlocHome* bloc)
{
    return { bloc, [bloc](const QString& text) { bloc->sinkMessage(text); }, label_print::PrintTexts::Home };
}

} // namespace

QCoro::Task<> BlocHome::printInformation(QString deviceId, QString vCode, QString imsi, QString model,
    QString input, QString address, QString manufacturer)
{
    // Not a coroutine itself: the caller awaits the very task that label_print makes.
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
