#include "platform/http_client.h"

#include "platform/debug_log.h"
#include "platform/http_connections.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace http {

namespace {

// Bigger replies than any device page or server list needs are cut off, so a misbehaving
// peer cannot fill the memory.
constexpr qint64 maxBodyBytes = 32 * 1024 * 1024;
// How long after a write starts connecting its connection is surely in the peer's queue, where
// Qt tells nothing sooner.
constexpr int connectedWithinMs = 50;

bool isUnreserved(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

QByteArray percentEncode(const QString& text, bool blankAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<uchar>(ch);
        if (isUnreserved(c)) {
            out.append(ch);
        } else if (c == ' ' && blankAsPlus) {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray joinFields(const Fields& fields, bool blankAsPlus)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out.append('&');
        out.append(percentEncode(name, blankAsPlus));
        out.append('=');
        out.append(percentEncode(value, blankAsPlus));
    }
    return out;
}

// Control characters (C0, DEL, C1) end or split a header on the wire; a value may hold a tab.
bool holdsControl(const QString& text, bool tabAllowed)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && !(tabAllowed && c == QLatin1Char('\t')))
            return true;
    }
    return false;
}

// The name of the first header that cannot go out as given, its control characters shown as
// "?" so the text stays on one line. Its value is never shown: it may be a credential.
std::optional<QString> unsafeHeader(const Headers& headers)
{
    for (const auto& [name, value] : headers) {
        if (holdsControl(name, false) || holdsControl(value, true)) {
            QString shown = name;
            for (QChar& c : shown)
                if (c.category() == QChar::Other_Control)
                    c = QLatin1Char('?');
            return shown;
        }
    }
    return std::nullopt;
}

// The body of a request that changes something, which Qt's HTTP stack sends again only where the
// peer answered it. Qt sends a body again by rewinding it, and this body rewinds:
// - never after the peer closed the connection without an answer, since it may have taken the
//   request: the request ends there with ContentReSendError, which the client reports as the
//   closed connection it is;
// - at will once the peer answered with a status (Qt rewinds on a 307 or 308, though nothing is
//   followed): nothing of the request goes out after its answer;
// - after a login challenge the client took up, for the request Qt sends again with the
//   credentials: the three rewinds Qt (6.4) makes before it sends that request, and no more.
class SentOnceBody : public QIODevice {
public:
    SentOnceBody(QByteArray body, QObject* parent)
        : QIODevice(parent)
        , m_body(std::move(body))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void answered() { m_answered = true; }
    void challenged() { m_loginRewinds = 3; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_body.size(); }
    bool seek(qint64 position) override { return position >= pos() && QIODevice::seek(position); }
    bool reset() override
    {
        if (!m_answered) {
            if (m_loginRewinds == 0)
                return false;
            --m_loginRewinds;
        }
        return QIODevice::seek(0);
    }
    bool atEnd() const override { return pos() >= m_body.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_body.size()) - pos());
        if (count <= 0)
            return 0;
        std::memcpy(data, m_body.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_body;
    bool m_answered = false;
    int m_loginRewinds = 0;
};

// GET and the other methods that only read may go out again; any other method is sent once.
bool isSafeToResend(const QByteArray& method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

// What happened to one reply besides what QNetworkReply itself tells.
struct ReplyState {
    bool timedOut = false;
    bool tooLarge = false;
    std::optional<QSslCertificate> changedCertificate;
};

} // namespace

QString headerValue(const Headers& headers, const QString& name)
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

QByteArray encodeFormComponent(const QString& text)
{
    return percentEncode(text, true);
}
QByteArray encodeQueryComponent(const QString& text)
{
    return percentEncode(text, false);
}
QByteArray encodeForm(const Fields& fields)
{
    return joinFields(fields, true);
}
QString encodeQuery(const Fields& fields)
{
    return QString::fromLatin1(joinFields(fields, false));
}

HttpClient::HttpClient(std::shared_ptr<CertificatePolicy> policy, int timeoutMs)
    : m_policy(std::move(policy))
    , m_timeoutMs(timeoutMs)
{
}

QCoro::Task<Response> HttpClient::get(const QString& url, const Headers& headers, Effect effect) const
{
    return send(m_policy, m_timeoutMs, QByteArrayLiteral("GET"), url, headers, QByteArray(),
        ContentType::Exact, effect);
}

QCoro::Task<Response> HttpClient::post(
    const QString& url, const Headers& headers, const QByteArray& body, ContentType contentType) const
{
    return send(
        m_policy, m_timeoutMs, QByteArrayLiteral("POST"), url, headers, body, contentType, Effect::Changes);
}

QCoro::Task<Response> HttpClient::send(std::shared_ptr<CertificatePolicy> policy, int timeoutMs,
    QByteArray method, QString url, Headers headers, QByteArray body, ContentType contentType, Effect effect)
{
    // The time-out counts from the call, a read held back behind a write included.
    const QDeadlineTimer due(timeoutMs);
    const QString timedOut = QStringLiteral("Request timed out after %1 ms").arg(timeoutMs);
    const QUrl target(url);
    if (const std::optional<QString> refused = unsafeHeader(headers)) {
        const QString text
            = QStringLiteral("The header \"%1\" holds a control character; the request was not sent")
                  .arg(*refused);
        debugLog(QStringLiteral("http: ") + QString::fromLatin1(method) + QLatin1Char(' ')
            + target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) + QStringLiteral(": ") + text);
        throw HeaderRefused(text.toStdString());
    }
    // The unconfigured deployment points at ".invalid" hosts: answer as a lookup would,
    // without asking any name server.
    if (target.host().endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive)
        || target.host() == QLatin1String("invalid"))
        throw HttpFailure(QStringLiteral("Host %1 not found").arg(target.host()).toStdString());
    QNetworkRequest request(target);
    // A 302 is an answer the callers look at, never something to follow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Requests carry exactly the headers given: no stored cookies go out, none are kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const bool hasBody = method != "GET";
    // A body without a type goes as plain text; Qt would call it a form.
    if (hasBody && headerValue(headers, QStringLiteral("Content-Type")).isNull())
        headers.append({ QStringLiteral("Content-Type"), QStringLiteral("text/plain") });
    for (const auto& [name, value] : headers) {
        QString sent = value;
        if (hasBody && contentType == ContentType::WithCharset
            && name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0
            && !value.contains(QLatin1String("charset"), Qt::CaseInsensitive))
            sent += QStringLiteral("; charset=utf-8");
        request.setRawHeader(name.toUtf8(), sent.toUtf8());
    }

    // A write goes out on a connection of its own, through a manager of its own: a connection a
    // read kept may be one the peer is closing, and a write sent on it could not be sent again.
    // It goes at once, while new reads to its peer wait for it to go out and their kept
    // connections close (see http_connections.h). Its URL's login is given as the answer to the
    // peer's first challenge, where the body learns that the peer asked; left in the URL, Qt would
    // take it up unseen.
    const QString origin = connections::originOf(target);
    const bool sentOnce = effect == Effect::Changes || !isSafeToResend(method);
    std::shared_ptr<connections::Pool> pool;
    std::optional<connections::Write> write;
    QPointer<QTimer> connectGrace; // a bodyless plain write: see below
    QNetworkAccessManager* own = nullptr;
    QNetworkReply* reply = nullptr;
    if (!sentOnce) {
        auto waiting = connections::beginRead(origin, due);
        pool = co_await waiting;
        if (!pool)
            throw HttpFailure(timedOut.toStdString());
        reply
            = hasBody ? pool->manager->sendCustomRequest(request, method, body) : pool->manager->get(request);
    } else {
        write.emplace(origin);
        own = connections::newManager();
        QUrl withoutLogin = target;
        withoutLogin.setUserInfo(QString());
        request.setUrl(withoutLogin);
        // A GET that changes something has no body to send, but the same rewinds decide whether
        // Qt may send it again.
        auto* once = new SentOnceBody(body, nullptr);
        reply = own->sendCustomRequest(request, method, once);
        once->setParent(reply);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, once, [reply, once] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                once->answered();
        });
        // The write has gone out once Qt has written its request (it says so once the head and the
        // body's first bytes are written), or over TLS once the handshake is done: Qt writes the
        // request on that connection next, and a device that serves one connection at a time makes
        // the handshake only on the connection it serves. Over plain HTTP, Qt says nothing between
        // starting to connect and the answer for a request without a body (the io switch): such a
        // write counts as gone out a moment after it started connecting, when its connection is
        // long in the device's queue of connections (a device's system takes it in a round trip,
        // however busy the device is), so the reads' connections queue behind it.
        const auto wentOut = [out = &*write] { out->wentOut(); };
        QObject::connect(reply, &QNetworkReply::requestSent, reply, wentOut);
        QObject::connect(reply, &QNetworkReply::encrypted, reply, wentOut);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, wentOut);
        if (body.isEmpty() && target.scheme() != QLatin1String("https")) {
            connectGrace = new QTimer(reply);
            connectGrace->setSingleShot(true);
            connectGrace->setInterval(connectedWithinMs);
            QObject::connect(connectGrace, &QTimer::timeout, reply, wentOut);
            QObject::connect(
                reply, &QNetworkReply::socketStartedConnecting, connectGrace, qOverload<>(&QTimer::start));
        }
        if (!target.userInfo().isEmpty())
            QObject::connect(own, &QNetworkAccessManager::authenticationRequired, once,
                [once, user = target.userName(), password = target.password(), asked = false](
                    QNetworkReply*, QAuthenticator* authenticator) mutable {
                    // A second challenge refuses the login: it is the answer.
                    if (asked)
                        return;
                    asked = true;
                    authenticator->setUser(user);
                    authenticator->setPassword(password);
                    once->challenged();
                });
    }
    // The request's end takes the reply, and a write's manager with its thread and connection; it
    // gives a read's pool back, or ends the write (letting the reads it still held go on).
    const auto release = qScopeGuard([reply, own, pool, &write, connectGrace] {
        reply->disconnect();
        delete connectGrace.data(); // its write ends here
        reply->deleteLater();
        if (own) {
            own->deleteLater();
            write.reset();
        }
        if (pool)
            connections::readEnded(pool);
    });
    auto state = std::make_shared<ReplyState>();

    // Owned by the reply: the coroutine may resume (and end) inside the timer's own signal.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(int(std::max<qint64>(0, due.remainingTime())));

    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, state](qint64 received, qint64) {
        if (received > maxBodyBytes && !state->tooLarge) {
            state->tooLarge = true;
            reply->abort();
        }
    });

    QObject::connect(
        reply, &QNetworkReply::sslErrors, reply, [reply, state, policy](const QList<QSslError>& errors) {
            if (!policy)
                return;
            QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
            if (certificate.isNull() && !errors.isEmpty())
                certificate = errors.first().certificate();
            if (certificate.isNull())
                return;
            const QUrl url = reply->url();
            const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
            switch (policy->check(url.host(), port, certificate)) {
            case CertificatePolicy::Verdict::Accept:
                // Exactly these errors of this certificate: Qt keeps what a reply ignores for every
                // later connection to the host and port, and a plain ignore-all would let another
                // device's certificate through there unasked.
                reply->ignoreSslErrors(errors);
                break;
            case CertificatePolicy::Verdict::Changed:
                state->changedCertificate = certificate;
                break;
            case CertificatePolicy::Verdict::Refuse:
                break;
            }
        });

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline->stop();

    if (state->timedOut)
        throw HttpFailure(timedOut.toStdString());
    if (state->tooLarge)
        throw HttpFailure(QStringLiteral("Reply larger than %1 bytes").arg(maxBodyBytes).toStdString());
    if (state->changedCertificate) {
        const int port = target.port(443);
        if (policy)
            policy->changed(target.host(), port, *state->changedCertificate);
        throw HttpFailure(
            QStringLiteral("The certificate of %1:%2 differs from the one recorded for this device")
                .arg(target.host())
                .arg(port)
                .toStdString());
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The peer closed the connection before it answered a request that is not sent twice.
    if (error == QNetworkReply::ContentReSendError)
        throw HttpFailure("Connection closed");
    // Errors below 200 are transport failures (refused, reset, TLS, proxy); from 200 on Qt
    // only restates the HTTP status, which is an answer like any other.
    const bool transportFailed
        = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || transportFailed)
        throw HttpFailure(reply->errorString().toStdString());

    Response response;
    response.statusCode = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.append({ QString::fromLatin1(name), QString::fromUtf8(value) });
    co_return response;
}

} // namespace http
