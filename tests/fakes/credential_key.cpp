/*
 * Spoils the key file for tests, by handing it to another user or putting a new key in its place.
 */
#include "credential_key.h"

#include "platform/credential_protection.h"

#include <QFile>

#include <unistd.h>

namespace credential_key {

bool lose(Loss how)
{
    const QString path = credential_protection::keyFilePath();
    // Giving a file away with chown() takes root's rights.
    if (how == Loss::Unreadable)
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    if (!QFile::remove(path))
        return false;
    credential_protection::protect(QStringLiteral("x"), QStringLiteral("unrelated")); // makes a new key
    return QFile::exists(path);
}

} // namespace credential_key
