/*
 * Looks up the store boxes by name, builds the request header sets and makes the run's UUID.
 * Device headers are built anew at each call, so they carry the credential of the settings record
 * as it reads then. The administration headers are one process-wide set instead: the setter
 * replaces it and hands its secrets to the log, and the getter returns a copy.
 */
#include "utils/global_variable.h"

#include "platform/log_mask.h"
#include "platform/log_secrets.h"
#include "platform/store.h"
#include "utils/setting_record.h"

#include <QUuid>

namespace GlobalVariable {

namespace {

const QString kJson = QStringLiteral("application/json");
const QString kAllowMethods = QStringLiteral("GET, POST, OPTIONS, PUT, PATCH, DELETE");

http::Headers deviceHeaders(const QString& contentType)
{
    return { { QStringLiteral("Accept"), kJson }, { QStringLiteral("Content-Type"), contentType },
        { QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*") },
        { QStringLiteral("Access-Control-Allow-Methods"), kAllowMethods },
        { QStringLiteral("Authorization"), QStringLiteral("Basic ") + deviceBasicCredential() } };
}

http::Headers& adminHeaders()
{
    static http::Headers headers;
    return headers;
}

} // namespace

Box* boxSetting()
{
    return store::box(QStringLiteral("hive-setting"));
}
Box* boxMqttBroker()
{
    return store::box(QStringLiteral("hive-mqtt"));
}
Box* boxMqttSubs()
{
    return store::box(QStringLiteral("hive-subscription"));
}

QString deviceBasicCredential()
{
    // The record behind this pointer is replaced at the next store change, so it is used only
    // within this call.
    const AppSetting* stored = SettingRecord::instance().readable();
    const AppSetting missing; // "admin" and the empty password
    const AppSetting& setting = stored ? *stored : missing;
    const QString pair = setting.credential(Credential::DeviceWebUser) + QLatin1Char(':')
        + setting.credential(Credential::DeviceWebPassword);
    // Encoding to UTF-8 first keeps characters outside Latin-1; the Base64 text is plain ASCII, so
    // fromLatin1 loses nothing. The pair "admin:" gives "YWRtaW46".
    return QString::fromLatin1(pair.toUtf8().toBase64());
}

http::Headers httpHeaders()
{
    return deviceHeaders(kJson);
}
http::Headers httpHeadersPost()
{
    return deviceHeaders(QStringLiteral("application/x-www-form-urlencoded"));
}

http::Headers httpHeadersVirelAdmin()
{
    return adminHeaders();
}
void setHttpHeadersVirelAdmin(const http::Headers& headers)
{
    adminHeaders() = headers;
    // The log masks the token of this login, and no longer that of the one before.
    log_secrets::Secrets token;
    // Headers are picked by name and their whole value is kept. A set with no such header hands
    // over an empty list.
    for (const auto& [name, value] : headers)
        if (log_mask::isSecretName(name))
            token.values.append(value);
    log_secrets::hold(log_secrets::Holder::AdminLogin, token);
}

QString uuid()
{
    static const QString value = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return value;
}

} // namespace GlobalVariable
