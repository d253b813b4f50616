#include "utils/ssh_password.h"

#include "entity/app_setting.h"
#include "platform/debug_log.h"

#include <exception>

namespace {

QString storedPassword(Credential credential)
{
    try {
        if (const std::optional<AppSetting> setting = app_setting::load())
            return setting->credential(credential);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("ssh password: the settings record cannot be read: ")
            + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("ssh password: the settings record cannot be read"));
    }
    return QString();
}

} // namespace

QString sshPasswordCallback()
{
    return storedPassword(Credential::SshPassword);
}

QString sarnSshPasswordCallback()
{
    return storedPassword(Credential::SarnSshPassword);
}
