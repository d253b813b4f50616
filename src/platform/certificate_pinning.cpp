/*
 * Accepts a device's certificate by its recorded SHA-256 fingerprint, kept per host and port in a
 * JSON file. check() records the first certificate seen at the pinned address and compares later
 * ones with it. For a different one, changed() asks the technician in a coroutine, whose answer
 * either overwrites the pin or is remembered as declined for this run. The file is read afresh for
 * each check.
 */
#include "platform/certificate_pinning.h"

#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/trust_prompt.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <optional>

namespace {

// Host "Device" and port 443 give "device:443", so letter case does not matter and each port has
// its own pin. The keys are stored in the file; another format would leave the recorded pins
// unfound.
QString entryKey(const QString& host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

// The recorded pins, or nothing when the file exists but cannot be read: then nothing is
// recorded or accepted, rather than starting trust over.
std::optional<QJsonObject> readPins()
{
    QFile file(CertificatePinning::pinFilePath());
    // No file yet simply means that nothing is recorded, unlike a file that cannot be read.
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        debugLog(QStringLiteral("device certificates: cannot open ") + file.fileName());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        debugLog(QStringLiteral("device certificates: unreadable file ") + file.fileName());
        return std::nullopt;
    }
    return document.object();
}

// Rereads the file and writes it back whole, so the other devices' pins survive; an earlier pin
// for the same key is overwritten. QSaveFile replaces the old file only on commit(), so a failed
// write leaves it as it was.
bool recordPin(const QString& host, int port, const QString& fingerprint)
{
    std::optional<QJsonObject> pins = readPins();
    if (!pins)
        return false;
    pins->insert(entryKey(host, port), fingerprint);
    QSaveFile file(CertificatePinning::pinFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(*pins).toJson()) < 0 || !file.commit()) {
        debugLog(QStringLiteral("device certificates: cannot write ") + file.fileName());
        return false;
    }
    debugLog(QStringLiteral("device certificates: recorded ") + entryKey(host, port) + QLatin1Char(' ')
        + fingerprint);
    return true;
}

QString hostOf(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url
        = trimmed.contains(QLatin1String("://")) ? QUrl(trimmed) : QUrl(QStringLiteral("http://") + trimmed);
    return url.host().toLower();
}

// Questions shown or declined in this run, so a device page's polling neither stacks dialogs
// nor asks again about a certificate the technician already refused.
QSet<QString>& pendingQuestions()
{
    static QSet<QString> pending;
    return pending;
}

QSet<QString>& declinedCertificates()
{
    static QSet<QString> declined;
    return declined;
}

// The parameters are taken by value because the coroutine goes on after changed() has returned.
QCoro::Task<> askReplaced(QString host, int port, QString recorded, QString presented)
{
    bool replaced = false;
    // A named question: GCC 12 mishandles temporaries inside a co_await expression.
    trust_prompt::Question question;
    question.kind = trust_prompt::Question::Kind::Certificate;
    question.host = host;
    question.port = port;
    question.recordedFingerprint = recorded;
    question.newFingerprint = presented;
    try {
        replaced = co_await trust_prompt::ask(question);
    } catch (const std::exception& error) {
        // `replaced` stays false, so a prompt that fails counts as a refusal and the old pin
        // stays.
        debugLog(QStringLiteral("device certificates: prompt failed: ") + QString::fromUtf8(error.what()));
    }
    pendingQuestions().remove(entryKey(host, port));
    if (replaced)
        recordPin(host, port, presented);
    else
        declinedCertificates().insert(entryKey(host, port) + QLatin1Char(' ') + presented);
}

} // namespace

CertificatePinning::CertificatePinning(std::function<QString()> pinnedAddress)
    : m_pinnedAddress(std::move(pinnedAddress))
{
}

QString CertificatePinning::pinFilePath()
{
    return app_paths::documentsDirectory() + QStringLiteral("/device-certificates.json");
}

// An empty text means either that nothing is recorded or that the file cannot be read.
QString CertificatePinning::recordedFingerprint(const QString& host, int port)
{
    const std::optional<QJsonObject> pins = readPins();
    if (!pins)
        return QString();
    return pins->value(entryKey(host, port)).toString();
}

http::CertificatePolicy::Verdict CertificatePinning::check(
    const QString& host, int port, const QSslCertificate& certificate)
{
    // The address is asked for at each check, so a change of device takes effect at once. Only the
    // host is compared; the port counts through the pin's key.
    const QString deviceHost = m_pinnedAddress ? hostOf(m_pinnedAddress()) : QString();
    if (deviceHost.isEmpty() || host.toLower() != deviceHost)
        return Verdict::Refuse;
    const std::optional<QJsonObject> pins = readPins();
    if (!pins)
        return Verdict::Refuse;
    const QString presented = trust_prompt::sha256Fingerprint(certificate.toDer());
    const QString recorded = pins->value(entryKey(host, port)).toString();
    // First contact: the certificate is accepted only if its pin was written, as otherwise the
    // next check would have nothing to compare with.
    if (recorded.isEmpty())
        return recordPin(host, port, presented) ? Verdict::Accept : Verdict::Refuse;
    return recorded == presented ? Verdict::Accept : Verdict::Changed;
}

void CertificatePinning::changed(const QString& host, int port, const QSslCertificate& certificate)
{
    const QString key = entryKey(host, port);
    const QString presented = trust_prompt::sha256Fingerprint(certificate.toDer());
    // An open question blocks others for the same host and port, whatever the certificate. A
    // refusal covers only that one fingerprint, so a third certificate is asked about again.
    if (pendingQuestions().contains(key)
        || declinedCertificates().contains(key + QLatin1Char(' ') + presented))
        return;
    const QString recorded = recordedFingerprint(host, port);
    if (recorded.isEmpty())
        return;
    // Must come before askReplaced(), which runs at once up to its first wait and removes the key
    // when done. The other way round, a prompt that ended immediately would leave the key behind
    // and block later questions.
    pendingQuestions().insert(key);
    askReplaced(host, port, recorded, presented); // runs on; the failed request does not wait for the answer
}
