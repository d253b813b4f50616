/*
 * Serves the SSH password prompts from the settings record: each callback names its credential and
 * shares one lookup, which logs a line when the record cannot be read.
 */
#include "utils/ssh_password.h"

#include "platform/debug_log.h"
#include "utils/setting_record.h"

namespace {

QString storedPassword(Credential credential)
{
    if (const AppSetting* setting = SettingRecord::instance().readable())
        return setting->credential(credential);
    debugLog(QStringLiteral("ssh password: the settings record cannot be read"));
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
