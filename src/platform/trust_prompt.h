#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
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
    // What the answer is for (the SSH client that asked, say). Once it is gone nobody waits for
    // the answer, and the question may be dropped unanswered. Null when the asker cannot tell.
    QPointer<QObject> asker;
};

using Handler = std::function<QCoro::Task<bool>(Question)>;

void setHandler(Handler handler);
QCoro::Task<bool> ask(Question question);

// "AB:CD:..." form of the SHA-256 digest of the given bytes (a DER certificate, a public key blob).
QString sha256Fingerprint(const QByteArray& bytes);

} // namespace trust_prompt
