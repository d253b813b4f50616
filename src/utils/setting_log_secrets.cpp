#include "utils/setting_log_secrets.h"

#include "entity/json/plain_json_text.h"
#include "platform/log_mask.h"
#include "platform/url_user_part.h"

#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstCredential = int(Credential::DeviceWebUser);
constexpr int kLastCredential = int(Credential::KestalApiPassword);

enum class KeyKind { Text, Secret, Credential };

KeyKind kindOfKey(QStringView key)
{
    const auto kindOf = [](QStringView name) {
        for (int which = kFirstCredential; which <= kLastCredential; ++which)
            if (name == QLatin1String(AppSetting::credentialKey(Credential(which))))
                return KeyKind::Credential;
        return log_mask::isSecretName(name) ? KeyKind::Secret : KeyKind::Text;
    };
    // The record's own keys are told once: a save looks through every member of two records.
    static const std::vector<std::pair<QString, KeyKind>> known = [&kindOf] {
        std::vector<std::pair<QString, KeyKind>> table;
        for (int which = kFirstCredential; which <= kLastCredential; ++which)
            table.emplace_back(
                QString::fromLatin1(AppSetting::credentialKey(Credential(which))), KeyKind::Credential);
        const OrderedJson members = AppSetting().toJson();
        for (auto it = members.begin(); it != members.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            table.emplace_back(name, kindOf(name));
        }
        return table;
    }();
    for (const auto& [name, kind] : known)
        if (key == name)
            return kind;
    return kindOf(key);
}

// The login of a text read as a URL; a device address typed as "user:password@host" reads as one
// with "http://" before it.
void addUrlLogin(QStringView text, const QString& heldPassword, log_secrets::Secrets& secrets)
{
    const QStringView trimmed = text.trimmed();
    // Looked at first, as most texts hold no login: in either reading the user part starts after
    // the first "://" (or at the start) and ends at an "@", and a password starts at a ":" in it.
    const qsizetype lastAt = trimmed.lastIndexOf(u'@');
    if (lastAt < 0)
        return;
    const qsizetype scheme = trimmed.indexOf(u"://");
    const qsizetype userStart = scheme < 0 ? 0 : scheme + 3;
    if (heldPassword.isEmpty()
        && (userStart >= lastAt || !trimmed.sliced(userStart, lastAt - userStart).contains(u':')))
        return;
    const QString url = scheme >= 0 ? trimmed.toString() : QStringLiteral("http://") + trimmed.toString();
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

// The secrets a text member of the record holds as text: all of a member named for a secret, else
// the login of the text read as a URL (the streamback URL's user goes with the source password). A
// credential holds none so: it is sealed.
void addMemberSecrets(
    QStringView key, QStringView text, const QString& sourcePassword, log_secrets::Secrets& secrets)
{
    if (text.isEmpty())
        return;
    switch (kindOfKey(key)) {
    case KeyKind::Credential:
        return;
    case KeyKind::Secret:
        secrets.values.append(text.toString());
        return;
    case KeyKind::Text:
        addUrlLogin(text, key == u"streamback_url" ? sourcePassword : QString(), secrets);
        return;
    }
}

void addMembersSecrets(
    const OrderedJson& members, const QString& sourcePassword, log_secrets::Secrets& secrets)
{
    for (auto it = members.begin(); it != members.end(); ++it)
        if (it->is_string())
            addMemberSecrets(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()),
                sourcePassword, secrets);
}

// What addMemberSecrets finds in a stored text, by value. Where no backslash stands, straight from
// the text (each text stands between its quotes as it reads, a member's name where a ":" follows
// it), so that a record with nothing in the clear costs one look through it; this reads every text
// that lies in the clear, an unreadable one's too. Else decoded: none (it cannot be told) when it
// is no JSON object.
std::optional<QStringList> clearSecrets(const QString& stored)
{
    log_secrets::Secrets secrets;
    QStringView name;
    const bool escaped = anyPlainJsonText(stored, [&](QStringView text, bool isName) {
        if (isName)
            name = text;
        else
            addMemberSecrets(std::exchange(name, QStringView()), text, QString(), secrets);
        return false;
    });
    if (escaped) {
        secrets = {};
        try {
            addMembersSecrets(decodeJsonObject(stored.toUtf8()), QString(), secrets);
        } catch (const JsonFormatError&) {
            return std::nullopt;
        } catch (const JsonTypeError&) {
            return std::nullopt;
        }
    }
    secrets.values.removeAll(QString());
    return secrets.values;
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
    addMembersSecrets(plain.toJson(), setting.credential(Credential::IcecastSourcePassword), secrets);
    secrets.values.removeAll(QString());
    secrets.values.removeDuplicates();
    return secrets;
}

bool dropsClearSecret(const QString& older, const std::optional<QString>& now)
{
    try {
        if (app_setting::dropsSourcePassword(older, now))
            return true;
        const std::optional<QStringList> held = clearSecrets(older);
        if (!held)
            return true;
        if (held->isEmpty())
            return false;
        const QStringList kept = now ? clearSecrets(*now).value_or(QStringList()) : QStringList();
        return std::any_of(
            held->cbegin(), held->cend(), [&kept](const QString& value) { return !kept.contains(value); });
    } catch (...) {
        return true;
    }
}
