/*
 * Builds X.509 certificates in memory with OpenSSL and hands them out as Qt objects.
 * newCertificate fills in and signs one certificate, and the public functions choose whether it is
 * self-signed, a CA or issued by a CA. The results cross over to Qt as PEM text, and a step whose
 * check fails throws std::runtime_error. TrustedTestCa changes the process-wide default TLS
 * configuration and puts its CA list back when destroyed.
 */
#include "fakes/test_certificates.h"

#include <QHostAddress>
#include <QSslConfiguration>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

// One functor with an overload per OpenSSL type, so each unique_ptr frees its object with the
// matching call, also when check throws halfway.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    // The context names the issuer and the subject certificate. "hash" reads the subject's public
    // key through it, so the key must be set before extensions are added.
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Deleter> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so ext still frees its own object; -1 appends at the end.
    check(X509_add_ext(cert, ext.get(), -1) == 1, "add extension");
}

// issuer == nullptr: self-signed.
Cert newCertificate(EVP_PKEY* key, const QString& commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
    const QString& host)
{
    Cert cert(X509_new());
    check(cert != nullptr, "allocation");
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    std::unique_ptr<BIGNUM, Deleter> serial(BN_new());
    // 63 random bits keep the serial positive and within eight bytes, and tell apart certificates
    // of one issuer.
    check(BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    // Valid from an hour ago, which tolerates small clock differences, until 2 * 86400 = 172800
    // seconds from now, two days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // The name is copied, so a self-signed certificate needs its subject complete before it
    // becomes the issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        const bool isIp = !QHostAddress(host).isNull();
        const QByteArray san = (isIp ? QByteArrayLiteral("IP:") : QByteArrayLiteral("DNS:")) + host.toUtf8();
        addExtension(cert.get(), signer, NID_subject_alt_name, san.constData());
    }
    // Signing comes last because the signature covers all the fields and extensions above. It
    // returns the signature's size, hence the > 0.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// Copies the bytes out, since the pointer belongs to the BIO and dies with it.
QByteArray readBio(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

QSslCertificate toQt(X509* cert)
{
    std::unique_ptr<BIO, Deleter> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return QSslCertificate(readBio(bio.get()), QSsl::Pem);
}

QSslKey toQt(EVP_PKEY* key)
{
    std::unique_ptr<BIO, Deleter> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, so Qt can read it without one.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    QSslKey result(readBio(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!result.isNull(), "key conversion");
    return result;
}

} // namespace

TestCertificate makeSelfSignedCertificate(const QString& host)
{
    Key key = newKey();
    Cert cert = newCertificate(key.get(), host, nullptr, nullptr, false, host);
    return { toQt(cert.get()), toQt(key.get()) };
}

struct TestCertificateAuthority::Impl {
    Key key;
    Cert cert;
};

TestCertificateAuthority::TestCertificateAuthority(const QString& name)
    : d(std::make_unique<Impl>())
{
    d->key = newKey();
    // The host stays empty because the CA branch does not read it.
    d->cert = newCertificate(d->key.get(), name, nullptr, nullptr, true, QString());
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

QSslCertificate TestCertificateAuthority::certificate() const
{
    return toQt(d->cert.get());
}

TestCertificate TestCertificateAuthority::issue(const QString& host) const
{
    Key key = newKey();
    Cert cert = newCertificate(key.get(), host, d->cert.get(), d->key.get(), false, host);
    return { toQt(cert.get()), toQt(key.get()) };
}

TrustedTestCa::TrustedTestCa(const QSslCertificate& ca)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    m_previous = config.caCertificates();
    // An explicit list switches off the on-demand loading of the system store: keep it in.
    config.addCaCertificates(QSslConfiguration::systemCaCertificates());
    config.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(config);
}

TrustedTestCa::~TrustedTestCa()
{
    // Starts from the current default, so other settings changed meanwhile survive. Overlapping
    // instances must end in reverse order to restore the right list.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(m_previous);
    QSslConfiguration::setDefaultConfiguration(config);
}
