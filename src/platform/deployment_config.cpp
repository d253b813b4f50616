#include "platform/deployment_config.h"

#include "platform/app_paths.h"
#include "platform/debug_log.h"

#include <QSettings>
#include <QUrl>

namespace deployment {

namespace {

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QVariant rawValue(const QString& key)
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    return settings.value(key);
}

} // namespace

QString configFilePath()
{
    const QString named = qEnvironmentVariable("TARN_CONFIG");
    if (!named.isEmpty())
        return named;
    return app_paths::configDirectory() + QStringLiteral("/deployment.ini");
}

QString text(const QString& key, const QString& fallback)
{
    const QVariant value = rawValue(key);
    // A value holding a comma comes back from QSettings as a list; join it back.
    const QString joined = value.typeId() == QMetaType::QStringList
        ? value.toStringList().join(QLatin1Char(','))
        : value.toString();
    const QString trimmed = joined.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

int integer(const QString& key, int fallback, int minimum)
{
    const QString raw = text(key, QString());
    if (raw.isEmpty())
        return fallback;
    bool ok = false;
    const int parsed = raw.toInt(&ok);
    if (!ok || parsed < minimum) {
        debugLog(QStringLiteral("deployment: ") + key + QStringLiteral(" is not a usable number, using ")
            + QString::number(fallback));
        return fallback;
    }
    return parsed;
}

QString baseUrl(const QString& key)
{
    return withoutTrailingSlash(text(key, QString()));
}

bool isConfigured(const QString& address)
{
    QString host = address.contains(QStringLiteral("://")) ? QUrl(address).host() : address.trimmed();
    host = host.toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return !host.isEmpty() && host != QStringLiteral("invalid") && !host.endsWith(QStringLiteral(".invalid"));
}

QString adminBaseUrl()
{
    return withoutTrailingSlash(
        text(QStringLiteral("servers/admin_base_url"), QStringLiteral("https://admin.virel.invalid")));
}

QString iotPlatformBaseUrl()
{
    return withoutTrailingSlash(
        text(QStringLiteral("servers/iot_platform_base_url"), QStringLiteral("https://iot.virel.invalid")));
}

QString apiBaseUrl()
{
    return withoutTrailingSlash(
        text(QStringLiteral("servers/api_base_url"), QStringLiteral("https://cloud.virel.invalid/api/v1")));
}

QString cloudBrokerHost()
{
    return text(QStringLiteral("servers/cloud_broker_host"), QStringLiteral("broker.cloud.virel.invalid"));
}

QString streambackHost()
{
    return text(QStringLiteral("streamback/host"), QStringLiteral("streamback.virel.invalid"));
}

int requestTimeoutMs()
{
    return integer(QStringLiteral("http/timeout_ms"), 30000, 1);
}

} // namespace deployment
