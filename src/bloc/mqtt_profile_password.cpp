/*
 * Converts broker passwords between plain text and the sealed form, and inspects whole profile
 * texts for a plain password being dropped or a sealed one that does not open. The marker prefix
 * alone decides which form a value has. Sealing and opening build the credential name from the
 * client identifier in the same way, so both need the same identifier.
 */
#include "bloc/mqtt_profile_password.h"

#include "entity/json/json_model.h"
#include "platform/credential_protection.h"
#include "platform/store.h"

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
    // Returned before sealing, so an empty password carries no marker and reads back as plain.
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
    // Cuts off the marker's 10 characters and hands on the sealed rest.
    return credential_protection::unprotect(stored.mid(int(qstrlen(kMarker))), credentialName(clientId));
}

namespace {

// The "Password" member of a stored profile text, as stored.
std::optional<QString> storedPassword(const std::optional<QString>& profileText)
{
    return profileText ? textMember(*profileText, "Password") : std::nullopt;
}

} // namespace

bool dropsPlainPassword(const QString& older, const std::optional<QString>& now)
{
    const std::optional<QString> password = storedPassword(older);
    // Compares stored forms: a plain "abc" that is now sealed, changed or removed gives true, and
    // one still stored as "abc" gives false.
    return password && !password->isEmpty() && !isProtected(*password) && storedPassword(now) != password;
}

void keepPlainPasswordsOut(Box* profiles)
{
    profiles->keepSecretsOut(dropsPlainPassword,
        QStringLiteral("a replaced plain broker password stays in the box file until its next compaction: "));
}

std::optional<QString> unopenedPassword(const std::optional<QString>& profileText, const QString& clientId)
{
    std::optional<QString> password = storedPassword(profileText);
    if (!password || !isProtected(*password) || unprotect(*password, clientId))
        return std::nullopt;
    return password;
}

} // namespace mqtt_profile_password
