#include "bloc/v3_family/setting_record.h"

#include "platform/debug_log.h"

namespace v3family {

std::optional<AppSetting> loadOrStoreSetting()
{
    try {
        if (std::optional<AppSetting> stored = app_setting::load())
            return stored;
        app_setting::saveDefault();
        return app_setting::load();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("settings record unreadable: ") + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

QString settingLogText(const AppSetting& setting)
{
    // Without its credentials the record has nothing to protect, so writing it cannot fail.
    AppSetting plain = setting;
    for (int which = int(Credential::DeviceWebUser); which <= int(Credential::KestalApiPassword); ++which)
        plain.clearCredential(Credential(which));
    return jsonText(plain.toJson());
}

} // namespace v3family
