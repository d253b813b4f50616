#include "bloc/mqtt_profile_password.h"

#include "entity/json/json_model.h"
#include "platform/credential_protection.h"

namespace mqtt_profile_password {

namespace {

QString credentialName(const QString& clientId)
{
    return QStringLiteral("hive-mqtt/") + clientId;
}

} // namespace

bool isProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(kMarker));
}

std::optional<QString> protect(const QString& plain, const QString& clientId)
{
    if (plain.isEmpty())
        return QString();
    try {
        return QLatin1String(kMarker) + credential_protection::protect(plain, credentialName(clientId));
    } catch (const credential_protection::CredentialError&) {
        return std::nullopt;
    }
}

std::optional<QString> unprotect(const QString& stored, const QString& clientId)
{
    if (!isProtected(stored))
        return stored;
    return credential_protection::unprotect(stored.mid(int(qstrlen(kMarker))), credentialName(clientId));
}

bool holdsPlainPassword(const std::optional<QString>& profileText)
{
    if (!profileText)
        return false;
    try {
        const OrderedJson json = decodeJsonObject(profileText->toUtf8());
        const auto it = json.find("Password");
        if (it == json.end() || !it->is_string())
            return false;
        const QString password = QString::fromStdString(it->get<std::string>());
        return !password.isEmpty() && !isProtected(password);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace mqtt_profile_password
