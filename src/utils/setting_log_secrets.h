#pragma once

#include "entity/app_setting.h"
#include "platform/log_secrets.h"

#include <QString>

#include <optional>

// What of the settings record the log masks by value: every credential whose name says it holds a
// secret, the members named so (iotToken), and the password of the login in any text of the
// record read as a URL (device_ip, file_server_path, streamback_url, ...), as written and with its
// escapes decoded, in both readings of platform/url_user_part.h. The logins are each user
// credential with its password, each URL's user with its password, and the streamback URL's user
// with the source password. User names are no secrets.
log_secrets::Secrets settingSecrets(const AppSetting& setting);

// The rule the box "hive-setting" keeps its file by (Box::keepSecretsOut): whether an older text of
// the stored record (a frame a later write replaced, or the text a write replaces) holds in the
// clear a secret that the text now (none once removed) does not hold. Those are the values of
// settingSecrets that the record's members hold as text: the members named for a secret and the
// passwords of the logins in URL-like texts. The credentials are sealed in every frame, older ones
// too, and are not looked at. A source password the streamback URL may hold in any reading the
// tool has of it counts as well (app_setting::dropsSourcePassword). A text is read as it lies in
// the file: where it holds no backslash, straight from the text, without decoding it (so the texts
// of one cut short count too); else decoded. What cannot be told (an older text that is then no
// JSON object, or a failure) is taken to be flagged, and a text now that is no JSON object to hold
// none. It does not throw.
bool dropsClearSecret(const QString& older, const std::optional<QString>& now);
