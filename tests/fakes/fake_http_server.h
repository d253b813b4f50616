#pragma once

#include "fakes/test_certificates.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;

// One request as it arrived, for the test to assert on.
struct FakeHttpRequest {
    int order = 0; // 1 for the first request the server received, across connections
    int connection = 0; // 1 for the first connection the server accepted: which requests shared one
    QByteArray method;
    QByteArray path; // the target before "?", still percent-encoded
    QByteArray query; // after "?", raw; empty when none
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body; // raw bytes as sent

    QByteArray header(const QByteArray& name) const; // case-insensitive; null when absent
    // The names, lower-case and sorted, of the headers the sender chose: those Qt's HTTP stack
    // adds to every request (host, length, connection, encodings, language, agent) left out.
    QByteArrayList ownHeaderNames() const;
};

// What the server does with one request.
struct FakeHttpReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // wait before answering
    bool close = false; // close the connection instead of answering
    bool closeAfterReply = false; // answer, then close the connection
    bool stall = false; // never answer (the connection stays open)

    static FakeHttpReply json(int status, const QByteArray& body);
    static FakeHttpReply text(int status, const QByteArray& body);
    static FakeHttpReply closed()
    {
        FakeHttpReply r;
        r.close = true;
        return r;
    }
    static FakeHttpReply stalled()
    {
        FakeHttpReply r;
        r.stall = true;
        return r;
    }
};

// A scripted HTTP/1.1 server on loopback, plain or TLS, on a free port. Routes are matched by
// method and path (the query is not part of the match); an unrouted request gets 404.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeHttpReply(const FakeHttpRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Plain HTTP on a free port of `address`; false for an address outside loopback.
    bool listen(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")));
    // TLS with the given certificate; setCertificate swaps it for later connections.
    bool listenTls(const TestCertificate& certificate,
        const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")));
    void setCertificate(const TestCertificate& certificate);

    quint16 port() const;
    QString host() const;
    // "http://127.0.0.1:PORT" or "https://...", no trailing slash.
    QString baseUrl() const;

    void route(const QByteArray& method, const QByteArray& path, FakeHttpReply reply);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    // Replies given in turn; the last one repeats.
    void routeSequence(const QByteArray& method, const QByteArray& path, QList<FakeHttpReply> replies);

    QList<FakeHttpRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    FakeHttpRequest lastRequest() const
    {
        return m_requests.isEmpty() ? FakeHttpRequest() : m_requests.last();
    }
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until `count` requests arrived or the time ran out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Closes every open connection (a device that reboots, a reset).
    void dropConnections();
    // A peer that closes idle connections, caught at the moment the client sends on one: a request
    // that arrives on a connection which answered one before gets no answer, the connection is
    // closed. ClosedUnread: the request is not read (nor recorded). ClosedAfterReading: it is read
    // and recorded first, as a peer that took it (and may have acted on it) would.
    enum class KeptConnections { Served, ClosedUnread, ClosedAfterReading };
    void setKeptConnections(KeptConnections mode) { m_kept = mode; }
    // A device whose web server serves one connection at a time: a connection is taken (read, its
    // TLS handshake made) only once the one before it has closed. With `idleLimitMs` above 0 the
    // served connection is closed after that long without a request (idleDrops() counts those);
    // with 0 it is kept until the client closes it.
    void serveOneConnectionAtATime(int idleLimitMs = 0);
    int idleDrops() const { return m_idleDrops; }
    // Stops listening and drops every connection: the port then refuses (an unreachable peer).
    void close();

private:
    class Listener;

    void take(qintptr descriptor);
    void accept(QTcpSocket* socket);
    void served(QTcpSocket* socket); // the one connection served: its idle limit, its end
    void idleAgain(QTcpSocket* socket);
    void onReadable(QTcpSocket* socket);
    void handle(QTcpSocket* socket, FakeHttpRequest request);
    static void send(QTcpSocket* socket, const FakeHttpReply& reply);

    std::unique_ptr<Listener> m_listener;
    QHostAddress m_address;
    bool m_tls = false;
    TestCertificate m_certificate;
    QList<std::pair<std::pair<QByteArray, QByteArray>, Handler>> m_routes;
    QList<FakeHttpRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers; // open connections and their unread bytes
    int m_order = 0;
    int m_connections = 0;
    KeptConnections m_kept = KeptConnections::Served;
    bool m_oneAtATime = false;
    int m_idleLimitMs = 0;
    int m_idleDrops = 0;
    bool m_serving = false; // one-at-a-time: a connection is being served
    QList<qintptr> m_waiting; // one-at-a-time: connections not taken yet, in arrival order
};
