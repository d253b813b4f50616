#include "utils/global_variable.h"

#include "entity/app_setting.h"
#include "platform/debug_log.h"
#include "platform/store.h"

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
    // Decrypting at every device request would be wasted work: the result only changes with
    // the stored text.
    static std::optional<QString> cachedText;
    static QString cachedCredential;
    std::optional<QString> text;
    try {
        text = boxSetting()->get(QString::fromLatin1(app_setting::kKey));
    } catch (const StoreError&) {
    }
    if (cachedText == text && !cachedCredential.isEmpty())
        return cachedCredential;

    AppSetting setting; // the missing values when nothing readable is stored
    if (text) {
        try {
            setting = AppSetting::fromJson(decodeJsonObject(text->toUtf8()));
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("settings: unreadable record, device credential left at its default: ")
                + QString::fromUtf8(error.what()));
        }
    }
    const QString pair = setting.credential(Credential::DeviceWebUser) + QLatin1Char(':')
        + setting.credential(Credential::DeviceWebPassword);
    cachedText = text;
    cachedCredential = QString::fromLatin1(pair.toUtf8().toBase64());
    return cachedCredential;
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
}

QString uuid()
{
    static const QString value = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return value;
}

} // namespace GlobalVariable
