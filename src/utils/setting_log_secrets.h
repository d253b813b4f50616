#pragma once

#include "entity/app_setting.h"
#include "platform/log_secrets.h"

// What of the settings record the log masks by value: every credential whose name says it holds a
// secret, the members named so (iotToken), and the password of the login in any text of the
// record read as a URL (device_ip, file_server_path, streamback_url, ...), as written and with its
// escapes decoded, in both readings of platform/url_user_part.h. The logins are each user
// credential with its password, each URL's user with its password, and the streamback URL's user
// with the source password. User names are no secrets.
log_secrets::Secrets settingSecrets(const AppSetting& setting);
