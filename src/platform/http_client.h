#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace http {

// Header name -> value, in the order they are sent.
using Headers = QList<std::pair<QString, QString>>;
// Form or query fields, in the order they are encoded.
using Fields = QList<std::pair<QString, QString>>;

// The value of a header (names compared without case), or a null text.
QString headerValue(const Headers& headers, const QString& name);

// A request that got no HTTP status: no route, refused, reset, TLS refused, timed out.
// This is the failure kind the blocs catch; its text is what they show after "fail ".
class HttpFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// A request refused before anything was sent: a header name or value holds CR, LF or another
// control character, which would end the header early (and start another) on the wire.
class HeaderRefused : public HttpFailure {
public:
    using HttpFailure::HttpFailure;
};

struct Response {
    int statusCode = 0;
    QString reasonPhrase; // as the server wrote it after the status code
    QByteArray body;
    Headers headers;
    QString bodyText() const { return QString::fromUtf8(body); }
};

// Decides about server certificates that fail verification against the trust store.
class CertificatePolicy {
public:
    enum class Verdict { Refuse, Accept, Changed };
    virtual ~CertificatePolicy() = default;
    // Called for a certificate the trust store rejected. Accept lets the request go on.
    virtual Verdict check(const QString& host, int port, const QSslCertificate& certificate) = 0;
    // Called after a request failed on Changed, once the failure has been raised.
    virtual void changed(const QString& host, int port, const QSslCertificate& certificate) = 0;
};

enum class ContentType {
    WithCharset, // a body's Content-Type without a charset gets "; charset=utf-8"
    Exact, // the Content-Type goes out exactly as given
};

// What a request does at the peer. One that changes something goes out once, whatever its method.
enum class Effect {
    Reads, // a GET that only reads: Qt may send it again where a kept connection closed under it
    Changes, // a POST, or a GET that switches something (a device's io port)
};

// One HTTP(S) client: GET and POST with header sets, no automatic redirects, results as
// status + body whatever the status, an overall time-out per request, counted from the call. A
// POST whose header set names no Content-Type sends its body as "text/plain" (with the charset
// rule). A write (a POST, or a GET that says it changes something) goes out once, at once, on a
// connection of its own, and fails with "Connection closed" only where the peer closed it without
// an answer; the connections reads kept open to the same peer are closed, and new reads to it wait
// until the write has gone out, then go on connections opened after its own, so a device that
// serves one connection at a time takes the write next. Cheap to copy; window thread only.
class HttpClient {
public:
    HttpClient(std::shared_ptr<CertificatePolicy> policy, int timeoutMs);

    QCoro::Task<Response> get(
        const QString& url, const Headers& headers, Effect effect = Effect::Reads) const;
    QCoro::Task<Response> post(const QString& url, const Headers& headers, const QByteArray& body,
        ContentType contentType = ContentType::WithCharset) const;
    QCoro::Task<Response> post(const QString& url, const Headers& headers, const QString& body,
        ContentType contentType = ContentType::WithCharset) const
    {
        return post(url, headers, body.toUtf8(), contentType);
    }

    int timeoutMs() const { return m_timeoutMs; }

private:
    // Static, with everything by value: callers often await a temporary client's request.
    static QCoro::Task<Response> send(std::shared_ptr<CertificatePolicy> policy, int timeoutMs,
        QByteArray method, QString url, Headers headers, QByteArray body, ContentType contentType,
        Effect effect);

    std::shared_ptr<CertificatePolicy> m_policy;
    int m_timeoutMs;
};

// Percent-encoding shared by forms and queries: A-Z a-z 0-9 and "-._~" stay, every other
// UTF-8 byte becomes %XX in upper-case hex; a blank is "+" in a form and "%20" in a query.
QByteArray encodeFormComponent(const QString& text);
QByteArray encodeQueryComponent(const QString& text);
// name=value pairs joined by "&", in the given order.
QByteArray encodeForm(const Fields& fields);
QString encodeQuery(const Fields& fields);

} // namespace http
