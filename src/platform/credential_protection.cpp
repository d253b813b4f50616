#include "platform/credential_protection.h"

#include "platform/app_paths.h"
#include "platform/debug_log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_WIN
#include <dpapi.h>
#include <windows.h>
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>
#endif

#include <memory>

namespace credential_protection {

namespace {

#ifdef Q_OS_WIN

const QString kPrefix = QStringLiteral("dpapi1:");

QByteArray entropyOf(const QString& name)
{
    return name.toUtf8();
}

std::optional<QByteArray> dpapi(const QByteArray& input, const QString& name, bool seal)
{
    QByteArray entropy = entropyOf(name);
    DATA_BLOB in { DWORD(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.constData())) };
    DATA_BLOB extra { DWORD(entropy.size()), reinterpret_cast<BYTE*>(entropy.data()) };
    DATA_BLOB out { 0, nullptr };
    const BOOL ok = seal
        ? CryptProtectData(&in, L"TARN Tool", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
        : CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok)
        return std::nullopt;
    QByteArray result(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

#else

const QString kPrefix = QStringLiteral("gcm1:");
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// A key file of the right owner whose content is not a key: nothing it sealed can be opened,
// so sealing may replace it.
class DamagedKey : public CredentialError {
public:
    using CredentialError::CredentialError;
};

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The key file, checked: a regular file of this user, exactly 32 bytes; access for others is
// taken away. None when it does not exist; CredentialError when it exists and cannot be used.
std::optional<QByteArray> readKey()
{
    const QString path = keyFilePath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isSymLink() || !info.isFile())
        throw CredentialError("the credential key is not a regular file");
    if (info.ownerId() != ::geteuid())
        throw CredentialError("the credential key belongs to another user");
    QFile file(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions() & others) {
        debugLog(QStringLiteral("credential key: access for other users removed"));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!file.open(QIODevice::ReadOnly))
        throw CredentialError("the credential key cannot be read");
    const QByteArray key = file.read(kKeyBytes + 1);
    if (key.size() != kKeyBytes)
        throw DamagedKey("the credential key is damaged");
    return key;
}

QByteArray makeKey()
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1)
        throw CredentialError("no random bytes for the credential key");
    QFile file(keyFilePath());
    // Created with owner-only access from the start, and never over an existing file.
    if (!file.open(
            QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw CredentialError("the credential key cannot be created");
    if (file.write(key) != kKeyBytes || !file.flush()) {
        file.remove();
        throw CredentialError("the credential key cannot be written");
    }
    debugLog(QStringLiteral("credential key: created ") + file.fileName());
    return key;
}

QByteArray keyForSealing()
{
    try {
        if (std::optional<QByteArray> key = readKey())
            return *key;
    } catch (const DamagedKey&) {
        const QString path = keyFilePath();
        QFile::remove(path + QStringLiteral(".damaged"));
        if (!QFile::rename(path, path + QStringLiteral(".damaged")))
            throw;
        debugLog(
            QStringLiteral("credential key: damaged, kept aside as ") + path + QStringLiteral(".damaged"));
    }
    return makeKey();
}

#endif

} // namespace

QString keyFilePath()
{
    return app_paths::configDirectory() + QStringLiteral("/credential.key");
}

#ifdef Q_OS_WIN

QString protect(const QString& plain, const QString& name)
{
    const std::optional<QByteArray> sealed = dpapi(plain.toUtf8(), name, true);
    if (!sealed)
        throw CredentialError("the credential cannot be protected");
    return kPrefix + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> unprotect(const QString& sealed, const QString& name)
{
    if (!sealed.startsWith(kPrefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        sealed.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QByteArray> plain = dpapi(decoded.decoded, name, false);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

#else

QString protect(const QString& plain, const QString& name)
{
    const QByteArray key = keyForSealing();
    const QByteArray input = plain.toUtf8();
    const QByteArray aad = name.toUtf8();
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        throw CredentialError("no random bytes for the credential");
    QByteArray cipher(input.size() + kTagBytes, Qt::Uninitialized);
    CipherContext c;
    int length = 0;
    int total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
        && EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, k, iv) == 1
        && EVP_EncryptUpdate(c.ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
               int(aad.size()))
            == 1
        && EVP_EncryptUpdate(c.ctx, out, &length, reinterpret_cast<const unsigned char*>(input.constData()),
               int(input.size()))
            == 1;
    total = length;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, out + total, &length) == 1;
    total += length;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, out + total) == 1;
    if (!ok)
        throw CredentialError("the credential cannot be encrypted");
    return kPrefix + QString::fromLatin1((nonce + cipher.left(total + kTagBytes)).toBase64());
}

std::optional<QString> unprotect(const QString& sealed, const QString& name)
{
    if (!sealed.startsWith(kPrefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        sealed.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    std::optional<QByteArray> key;
    try {
        key = readKey();
    } catch (const CredentialError& error) {
        debugLog(QStringLiteral("credential key: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!key)
        return std::nullopt;
    const QByteArray& data = decoded.decoded;
    const QByteArray aad = name.toUtf8();
    const qsizetype cipherLength = data.size() - kNonceBytes - kTagBytes;
    QByteArray tag = data.right(kTagBytes);
    QByteArray plain(cipherLength, Qt::Uninitialized);
    CipherContext c;
    int length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
        && EVP_DecryptInit_ex(
               c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->constData()), in)
            == 1
        && EVP_DecryptUpdate(c.ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
               int(aad.size()))
            == 1
        && EVP_DecryptUpdate(c.ctx, out, &length, in + kNonceBytes, int(cipherLength)) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1;
    int finalLength = 0;
    // The tag is checked here: a wrong key, name or a changed byte all end in a refusal.
    ok = ok && EVP_DecryptFinal_ex(c.ctx, out + length, &finalLength) == 1;
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(plain.constData(), length + finalLength);
}

#endif

Notices* Notices::instance()
{
    static Notices notices;
    return &notices;
}

QString undecryptableNotice()
{
    return QStringLiteral("A saved credential could not be decrypted; enter it again in the settings");
}

QString enterAgainNotice()
{
    return QStringLiteral("could not be decrypted; enter it again");
}

void reportUndecryptable(const QString& name, const QString& sealed)
{
    static QSet<QString> reported;
    const QString key = name + QLatin1Char(' ') + sealed;
    if (reported.contains(key))
        return;
    reported.insert(key);
    debugLog(QStringLiteral("settings: the credential ") + name
        + QStringLiteral(" could not be decrypted and reads as its missing value"));
    emit Notices::instance()->undecryptable(undecryptableNotice());
}

} // namespace credential_protection
