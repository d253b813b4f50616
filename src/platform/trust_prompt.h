#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// Asks the technician whether a device at a known address was replaced, when the TLS
// certificate or SSH host key it presents differs from the one recorded for that address.
// The window installs a dialog; tests install a scripted answer. With no handler the answer
// is "no", so nothing changes silently.
namespace trust_prompt {

struct Question {
    enum class Kind { Certificate, HostKey };
    Kind kind = Kind::Certificate;
    QString host;
    int port = 0;
    QString recordedFingerprint; // SHA-256, colon-separated upper-case hex
    QString newFingerprint;
};

using Handler = std::function<QCoro::Task<bool>(Question)>;

void setHandler(Handler handler);
QCoro::Task<bool> ask(Question question);

// "AB:CD:..." form of the SHA-256 digest of the given bytes (a DER certificate, a public key blob).
QString sha256Fingerprint(const QByteArray& bytes);

} // namespace trust_prompt
