#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

// Certificates made at test time (nothing is committed): a self-signed one as a device presents,
// or one issued by a throw-away test CA that a test trusts as the system store would.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// `host` is an IP address ("127.0.0.1") or a DNS name; it goes into the subject alternative name.
TestCertificate makeSelfSignedCertificate(const QString& host);

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const QString& name = QStringLiteral("TARN Test CA"));
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    QSslCertificate certificate() const;
    TestCertificate issue(const QString& host) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// While it lives, the given CA is part of the default TLS configuration, the trust store every
// client verifies against (the system store plus this CA). A client keeps the trust store of a
// connection it already opened, so point it at a server it has not talked to yet.
class TrustedTestCa {
public:
    explicit TrustedTestCa(const QSslCertificate& ca);
    ~TrustedTestCa();
    TrustedTestCa(const TrustedTestCa&) = delete;
    TrustedTestCa& operator=(const TrustedTestCa&) = delete;

private:
    QList<QSslCertificate> m_previous;
};
