#include "utils/setting_log_secrets.h"

#include "platform/log_mask.h"
#include "platform/url_user_part.h"

#include <QUrl>

namespace {

constexpr int kFirstCredential = int(Credential::DeviceWebUser);
constexpr int kLastCredential = int(Credential::KestalApiPassword);

// The login of a text read as a URL; a device address typed as "user:password@host" reads as one
// with "http://" before it.
void addUrlLogin(const QString& text, const QString& heldPassword, log_secrets::Secrets& secrets)
{
    const QString trimmed = text.trimmed();
    const QString url
        = trimmed.contains(QStringLiteral("://")) ? trimmed : QStringLiteral("http://") + trimmed;
    for (const UrlUserPart& part : { urlUserPart(url), standardUrlUserPart(url) }) {
        if (part.reading != UrlUserPart::Reading::UserPart)
            continue;
        const QString user = QUrl::fromPercentEncoding(
            url.sliced(part.user, (part.colon >= 0 ? part.colon : part.at) - part.user).toUtf8());
        if (!part.hasPassword()) {
            if (!heldPassword.isEmpty())
                secrets.logins.append({ user, heldPassword });
            continue;
        }
        const QString written = part.password(url).toString();
        const QString decoded = QUrl::fromPercentEncoding(written.toUtf8());
        secrets.values << written << decoded;
        secrets.logins.append({ user, decoded });
    }
}

} // namespace

log_secrets::Secrets settingSecrets(const AppSetting& setting)
{
    log_secrets::Secrets secrets;
    AppSetting plain = setting;
    for (int which = kFirstCredential; which <= kLastCredential; ++which) {
        const auto credential = Credential(which);
        const QString key = QString::fromLatin1(AppSetting::credentialKey(credential));
        plain.clearCredential(credential);
        if (!log_mask::isSecretName(key))
            continue;
        const QString value = setting.credential(credential);
        secrets.values.append(value);
        // "admin_user" goes with "admin_password", and so on.
        if (!key.endsWith(QStringLiteral("_password")))
            continue;
        const QString userKey = key.chopped(int(qstrlen("password"))) + QStringLiteral("user");
        for (int other = kFirstCredential; other <= kLastCredential; ++other)
            if (userKey == QLatin1String(AppSetting::credentialKey(Credential(other))))
                secrets.logins.append({ setting.credential(Credential(other)), value });
    }
    const OrderedJson members = plain.toJson();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!it->is_string())
            continue;
        const QString text = QString::fromStdString(it->get<std::string>());
        if (log_mask::isSecretName(QString::fromStdString(it.key())))
            secrets.values.append(text);
        else
            addUrlLogin(text,
                it.key() == "streamback_url" ? setting.credential(Credential::IcecastSourcePassword)
                                             : QString(),
                secrets);
    }
    secrets.values.removeAll(QString());
    secrets.values.removeDuplicates();
    return secrets;
}
