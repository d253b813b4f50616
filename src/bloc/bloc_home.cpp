#include "bloc/bloc_home.h"

#include "bloc/admin_login.h"
#include "entity/app_setting.h"
#include "platform/debug_log.h"

#include <QPointer>

BlocHome::BlocHome()
{
    debugLog(QStringLiteral("Run BlocHome"));
    initSetting();
}

BlocHome::~BlocHome() = default;

void BlocHome::dispose()
{
    streamMessage().close();
}

void BlocHome::initSetting()
{
    try {
        if (std::optional<AppSetting> stored = app_setting::load()) {
            printUrl = stored->print_url;
            return;
        }
    } catch (const std::exception& error) {
        // Left as it is for the technician to put right in the settings dialog.
        debugLog(
            QStringLiteral("BlocHome: stored settings cannot be read: ") + QString::fromUtf8(error.what()));
        return;
    }
    printUrl = AppSetting::defaultRecord().print_url;
    try {
        app_setting::saveDefault();
    } catch (const std::exception& error) {
        // Not reported: the next start tries again.
        debugLog(QStringLiteral("BlocHome: default settings not stored: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> BlocHome::loginVirelAdmin()
{
    QPointer<BlocHome> self(this);
    // Named locals around co_await: GCC 12 destroys temporaries inside it twice.
    admin_login::MessageSink sink = [self](const QString& text) {
        if (self)
            self->sinkMessage(text);
    };
    auto login = admin_login::loginVirelAdmin(std::move(sink));
    co_await login;
}
