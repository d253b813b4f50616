#pragma once

#include "platform/http_client.h"

#include <functional>

// Trust on first use for the one device under test. Certificates the trust store accepts never
// reach this policy. For the device's host, a certificate the store rejects is recorded per host
// and port at the first connection and accepted later only when identical. A different one is
// refused, and the technician is asked whether the device was replaced: a yes records the new
// certificate for the next request, a no keeps refusing it without asking again in this run.
// Every other host's rejected certificate is refused.
class CertificatePinning : public http::CertificatePolicy {
public:
    // `pinnedAddress` gives the device address (a URL or a bare host) at the moment of each check.
    explicit CertificatePinning(std::function<QString()> pinnedAddress);

    Verdict check(const QString& host, int port, const QSslCertificate& certificate) override;
    void changed(const QString& host, int port, const QSslCertificate& certificate) override;

    // The file beside the boxes holding the recorded certificates' SHA-256 fingerprints.
    static QString pinFilePath();
    // The recorded fingerprint for host and port, or a null text.
    static QString recordedFingerprint(const QString& host, int port);

private:
    std::function<QString()> m_pinnedAddress;
};
