#include "bloc/mqtt_profile_password.h"

#include "platform/app_paths.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

// AES-256-GCM under a random per-user key kept in the configuration directory, readable by its
// owner only. Stored form: marker + Base64(12-byte nonce | ciphertext | 16-byte tag).
namespace mqtt_profile_password {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QString keyPath()
{
    return app_paths::configDirectory() + QStringLiteral("/mqtt-profiles.key");
}

// The key, made on first use. Empty when it can be neither read nor made.
QByteArray key()
{
    QFile existing(keyPath());
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = existing.readAll();
        if (bytes.size() == kKeySize)
            return bytes;
    }
    QByteArray fresh(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), kKeySize) != 1)
        return {};
    QSaveFile file(keyPath());
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(fresh);
    if (!file.commit())
        return {};
    return fresh;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

auto* bytesOf(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}
auto* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

} // namespace

bool isProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(kMarker));
}

std::optional<QString> protect(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    const QByteArray k = key();
    QByteArray nonce(kNonceSize, '\0');
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (k.isEmpty() || !ctx || RAND_bytes(bytesOf(nonce), kNonceSize) != 1)
        return std::nullopt;
    const QByteArray text = plain.toUtf8();
    QByteArray out(text.size() + kTagSize, '\0');
    int length = 0;
    int final = 0;
    const bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(k), bytesOf(nonce)) == 1
        && EVP_EncryptUpdate(ctx.get(), bytesOf(out), &length, bytesOf(text), int(text.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), bytesOf(out) + length, &final) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytesOf(out) + length + final) == 1;
    if (!ok)
        return std::nullopt;
    out.resize(length + final + kTagSize);
    return QLatin1String(kMarker) + QString::fromLatin1((nonce + out).toBase64());
}

std::optional<QString> unprotect(const QString& stored)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray raw = QByteArray::fromBase64(
        stored.mid(int(qstrlen(kMarker))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const QByteArray k = key();
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (k.isEmpty() || !ctx)
        return std::nullopt;
    const QByteArray nonce = raw.left(kNonceSize);
    QByteArray tag = raw.right(kTagSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    QByteArray plain(cipher.size() + 1, '\0');
    int length = 0;
    int final = 0;
    const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(k), bytesOf(nonce)) == 1
        && EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &length, bytesOf(cipher), int(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytesOf(tag)) == 1
        && EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + length, &final) == 1;
    if (!ok)
        return std::nullopt;
    plain.resize(length + final);
    return QString::fromUtf8(plain);
}

} // namespace mqtt_profile_password
