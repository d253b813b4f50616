/*
 * Turns a preset number into the form that points a gateway at one broadcast platform, and posts
 * it. A fixed table gives the preset's paths, port and account keys, while its addresses come from
 * the deployment configuration. The form is built only when every address is configured and any
 * account the preset needs is complete, so the posting step either has a whole form or reports a
 * refusal and sends nothing.
 */
#include "bloc/htn/obel_presets.h"

#include "bloc/v3_family/v3_device_client.h"
#include "entity/app_setting.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "utils/setting_record.h"

#include <utility>

namespace obel_presets {

namespace {

// One row of the preset table. The addresses may still be unset here; form() tests them before it
// joins any path to them.
struct Platform {
    QString tokenBase; // before "/..../oauth/token"
    QString registrationBase;
    QString tokenPath;
    QString registrationPath;
    QString mqttHost;
    QString mqttPort;
    // Which credentials to look up, user first and password second, not their values. Empty means
    // the preset sends no account fields at all.
    std::optional<std::pair<Credential, Credential>> account;
};

QString key(const char* name)
{
    // The part before the slash is the configuration section, so "quilla_base_url" is looked up as
    // "obel_presets/quilla_base_url".
    return QStringLiteral("obel_presets/") + QLatin1String(name);
}

Platform platform(int number)
{
    const QString ridazad = QStringLiteral("/v2/mqtt/Ridazad/mqtt/dangkythietbi");
    switch (number) {
    case 2: {
        const QString base = deployment::baseUrl(key("morvan_base_url"));
        return { base, base, QStringLiteral("/oauth/token"), ridazad,
            deployment::text(key("morvan_mqtt_host"), QString()), QStringLiteral("1883"),
            std::pair { Credential::MorvanApiUser, Credential::MorvanApiPassword } };
    }
    case 3:
        return { deployment::baseUrl(key("kestal_staging_base_url")),
            deployment::baseUrl(key("kestal_registration_base_url")), QStringLiteral("/oauth/token"), ridazad,
            deployment::text(key("kestal_mqtt_host"), QString()), QStringLiteral("1883"),
            std::pair { Credential::KestalApiUser, Credential::KestalApiPassword } };
    // Preset 1, and the fallback for any other number. It has no account, so form() succeeds for
    // it even without a settings record.
    default: {
        const QString base = deployment::baseUrl(key("quilla_base_url"));
        return { base, base, QStringLiteral("/cmsapi/api/oauth/token"),
            QStringLiteral("/cmsapi/api/mqtt/dangkythietbi"),
            deployment::text(key("quilla_mqtt_host"), QString()), QStringLiteral("8883"), std::nullopt };
    }
    }
}

// The form without the account, for the log.
http::Fields withoutAccount(http::Fields fields)
{
    // Works on its own copy, so the caller's form keeps the account. The two names must match
    // those form() appends, or the account would show up in the log.
    fields.removeIf([](const std::pair<QString, QString>& field) {
        return field.first == QLatin1String("txtApiUser") || field.first == QLatin1String("txtApiPass");
    });
    return fields;
}

} // namespace

int presetNumber(int preset)
{
    return preset == 2 || preset == 3 ? preset : 1;
}

std::optional<http::Fields> form(int preset, const AppSetting* setting)
{
    const Platform p = platform(presetNumber(preset));
    if (!deployment::isConfigured(p.tokenBase) || !deployment::isConfigured(p.registrationBase)
        || !deployment::isConfigured(p.mqttHost))
        return std::nullopt;
    http::Fields fields {
        { QStringLiteral("txtApiServer"), p.tokenBase + p.tokenPath },
        { QStringLiteral("txtApiServerTopic"), p.registrationBase + p.registrationPath },
    };
    // A null settings record reads as an empty user and password, so presets 2 and 3 then yield no
    // form instead of one with blank account fields.
    if (p.account) {
        const QString user = setting ? setting->credential(p.account->first) : QString();
        const QString password = setting ? setting->credential(p.account->second) : QString();
        if (user.isEmpty() || password.isEmpty())
            return std::nullopt;
        fields.append({ QStringLiteral("txtApiUser"), user });
        fields.append({ QStringLiteral("txtApiPass"), password });
    }
    fields.append({ QStringLiteral("txtMqttServer"), p.mqttHost });
    fields.append({ QStringLiteral("txtMqttPort"), p.mqttPort });
    fields.append({ QStringLiteral("MaNhaCungCap"), QStringLiteral("QLF") });
    fields.append({ QStringLiteral("TenNhaCungCap"), QStringLiteral("Quilla") });
    return fields;
}

QCoro::Task<> changeConnectionInfo(V3DeviceClient& client, int preset)
{
    // The form holds copies of the credentials, so a settings change during the wait does not
    // alter what is posted.
    std::optional<http::Fields> fields = form(preset, SettingRecord::instance().readable());
    if (!fields) {
        client.refuseUnconfiguredPreset(
            QStringLiteral("changeConnectionInfo"), QString::number(presetNumber(preset)));
        co_return;
    }
    // Logged before the fields are moved into the write below; afterwards the form would be left
    // in a moved-from state.
    debugLog(QStringLiteral("changeDeviceInfo ") + V3DeviceClient::fieldMapText(withoutAccount(*fields)));
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/index.htm");
    write.fields = std::move(*fields);
    write.logReply = QStringLiteral("changeSettings");
    write.successText = QStringLiteral("change connect info success, waiting device reboot");
    write.reportStatus = true;
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
    write.failureSuffix = QStringLiteral("}");
    auto request = client.writeForm(std::move(write));
    co_await request;
}

} // namespace obel_presets
