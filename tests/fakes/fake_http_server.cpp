/*
 * Accepts loopback connections, cuts the incoming bytes into HTTP requests, records them and
 * answers from a table of handlers. A descriptor goes from the listener through take() and
 * accept(); after that onReadable() collects bytes, handle() picks the reply and send() writes it.
 * A socket counts as open while it has an entry in m_buffers: paths that end a connection remove
 * the entry, and delayed work checks for it first. In one-at-a-time mode, further descriptors
 * queue in m_waiting until the served socket is destroyed or dropped. Everything is driven by
 * signals, so a test must keep the event loop running.
 */
#include "fakes/fake_http_server.h"

#include <algorithm>
#include <utility>

#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// Hands over raw descriptors instead of letting QTcpServer build sockets, so that the server can
// choose between a plain and a TLS socket and can leave a connection untouched while another is
// served.
class FakeHttpServer::Listener : public QTcpServer {
public:
    explicit Listener(FakeHttpServer* owner)
        : m_owner(owner)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The kernel holds what the client sends on a connection not taken yet.
        if (m_owner->m_oneAtATime && m_owner->m_serving) {
            m_owner->m_waiting.append(descriptor);
            return;
        }
        m_owner->take(descriptor);
    }

private:
    FakeHttpServer* m_owner;
};

// When a name was sent more than once, the first value wins.
QByteArray FakeHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

QByteArrayList FakeHttpRequest::ownHeaderNames() const
{
    // Entries must be lower-case, because names are lowered before the lookup.
    static const QByteArrayList transport { "host", "content-length", "connection", "accept-encoding",
        "accept-language", "user-agent" };
    QByteArrayList own;
    for (const auto& [name, value] : headers)
        if (!transport.contains(name.toLower()))
            own << name.toLower();
    // Sorting makes the result independent of the order sent; a header sent twice is listed twice.
    std::sort(own.begin(), own.end());
    return own;
}

namespace {
FakeHttpReply typed(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeHttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({ QByteArrayLiteral("Content-Type"), contentType });
    return reply;
}
} // namespace

FakeHttpReply FakeHttpReply::json(int status, const QByteArray& body)
{
    return typed(status, body, QByteArrayLiteral("application/json"));
}

FakeHttpReply FakeHttpReply::text(int status, const QByteArray& body)
{
    return typed(status, body, QByteArrayLiteral("text/plain"));
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_listener(std::make_unique<Listener>(this))
{
}

FakeHttpServer::~FakeHttpServer()
{
    // Runs while the members still exist, since the socket handlers use them, and closes the
    // queued descriptors, which no socket object owns.
    close();
}

bool FakeHttpServer::listen(const QHostAddress& address)
{
    if (!address.isLoopback())
        return false; // tests talk to loopback peers only
    m_address = address;
    m_tls = false;
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    return m_listener->listen(address, 0);
}

bool FakeHttpServer::listenTls(const TestCertificate& certificate, const QHostAddress& address)
{
    if (!address.isLoopback())
        return false;
    m_address = address;
    m_tls = true;
    m_certificate = certificate;
    return m_listener->listen(address, 0);
}

void FakeHttpServer::setCertificate(const TestCertificate& certificate)
{
    // take() reads the certificate for each new TLS socket, so connections taken from here on
    // present this one.
    m_certificate = certificate;
    // Clients keep connections alive; the new certificate must be seen on the next request.
    dropConnections();
}

quint16 FakeHttpServer::port() const
{
    return m_listener->serverPort();
}
QString FakeHttpServer::host() const
{
    return m_address.toString();
}

QString FakeHttpServer::baseUrl() const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host() + QLatin1Char(':')
        + QString::number(port());
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, FakeHttpReply reply)
{
    route(method, path, [reply](const FakeHttpRequest&) { return reply; });
}

void FakeHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // An existing entry is replaced in place, so a method and path pair has at most one handler
    // and the search in handle() cannot meet a second.
    for (auto& entry : m_routes) {
        if (entry.first == std::pair(method, path)) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_routes.append({ { method, path }, std::move(handler) });
}

void FakeHttpServer::routeSequence(
    const QByteArray& method, const QByteArray& path, QList<FakeHttpReply> replies)
{
    if (replies.isEmpty())
        return; // nothing scripted: the route answers 404 like any unrouted path
    // The counter is shared because the handler is copied into a std::function and its captures
    // are const. With replies A and B, successive requests get A, B, B and so on.
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [replies, next](const FakeHttpRequest&) {
        const FakeHttpReply reply = replies.at(std::min(*next, replies.size() - 1));
        ++*next;
        return reply;
    });
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    // Counts what m_requests holds now, so clearRequests() starts the count again, while the order
    // numbers of requests run on.
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void FakeHttpServer::dropConnections()
{
    // The keys are copied and the table emptied first, so a pending answer or idle timeout finds
    // its socket gone and does nothing.
    const QList<QTcpSocket*> sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket* socket : sockets) {
        // Cuts the disconnected and destroyed handlers too, so abort() does not call back into the
        // server. Their work, deleting the socket and freeing the serving slot, is therefore done
        // here.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // An empty list while serving means the socket has already left m_buffers and awaits deletion;
    // its destroyed handler is still connected and will take the next connection itself.
    if (m_serving && !sockets.isEmpty()) {
        m_serving = false;
        if (!m_waiting.isEmpty() && m_listener->isListening())
            take(m_waiting.takeFirst());
    }
}

void FakeHttpServer::close()
{
    // The listener stops first: dropConnections() would otherwise take the next waiting
    // connection.
    m_listener->close();
    dropConnections();
    // Waiting connections are bare descriptors, so each is wrapped in a temporary socket just to
    // be closed.
    for (const qintptr descriptor : std::exchange(m_waiting, {})) {
        QTcpSocket socket;
        socket.setSocketDescriptor(descriptor);
        socket.abort();
    }
}

void FakeHttpServer::serveOneConnectionAtATime(int idleLimitMs)
{
    // Applies to connections accepted from now on; those already open were not passed to served(),
    // so call this before the first client connects.
    m_oneAtATime = true;
    m_idleLimitMs = idleLimitMs;
}

void FakeHttpServer::take(qintptr descriptor)
{
    if (!m_tls) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        accept(socket);
        return;
    }
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(m_certificate.certificate);
    socket->setPrivateKey(m_certificate.key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // A client that refuses our certificate just goes away; nothing to report here.
    QObject::connect(socket, &QSslSocket::sslErrors, socket,
        [socket](const QList<QSslError>&) { socket->ignoreSslErrors(); });
    // The handlers are connected before the handshake starts, and in one-at-a-time mode the idle
    // limit covers the handshake as well.
    accept(socket);
    socket->startServerEncryption();
}

void FakeHttpServer::served(QTcpSocket* socket)
{
    m_serving = true;
    // However the connection ends (the client closes it, a reply closes it, a drop), the next
    // one is taken when it is gone.
    connect(socket, &QObject::destroyed, this, [this] {
        m_serving = false;
        if (!m_waiting.isEmpty() && m_listener->isListening())
            take(m_waiting.takeFirst());
    });
    if (m_idleLimitMs <= 0)
        return;
    // The timer is a child of the socket and dies with it; onReadable() and idleAgain() find it by
    // its object name. It starts at once, so a client that connects and sends nothing is dropped
    // too.
    auto* idle = new QTimer(socket);
    idle->setObjectName(QStringLiteral("idle"));
    idle->setSingleShot(true);
    idle->setInterval(m_idleLimitMs);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        // A socket without an entry is already being closed for another reason and must not count
        // as an idle drop.
        if (!m_buffers.contains(socket))
            return;
        ++m_idleDrops;
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        socket->deleteLater();
    });
    idle->start();
}

// An answered connection starts its idle time again; a request arriving stops it.
void FakeHttpServer::idleAgain(QTcpSocket* socket)
{
    if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
        idle->start();
}

void FakeHttpServer::accept(QTcpSocket* socket)
{
    // The entry marks the socket as open as well as holding its bytes, so it must exist before any
    // handler runs.
    m_buffers.insert(socket, QByteArray());
    // Numbered from 1; handle() copies the number into each request.
    socket->setProperty("connection", ++m_connections);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    if (m_oneAtATime)
        served(socket);
}

void FakeHttpServer::onReadable(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    // Any bytes stop the timer, even part of a request; it runs again only after an answer.
    if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
        idle->stop();
    // The bytes just read are discarded with the buffer, so the request is neither parsed nor
    // recorded.
    if (m_kept == KeptConnections::ClosedUnread && socket->property("answered").toBool()) {
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        socket->deleteLater();
        return;
    }
    // One read may bring half a request or several. Each round takes one complete request off the
    // front; an incomplete one stays buffered and is parsed again from its start when more
    // arrives.
    for (;;) {
        // Looked up anew each round, because handle() can change the table and invalidate an older
        // reference.
        QByteArray& buffer = m_buffers[socket];
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        FakeHttpRequest request;
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        // abort() triggers the disconnected handler, which removes the entry and deletes the
        // socket.
        if (start.size() < 2) {
            socket->abort();
            return;
        }
        request.method = start.at(0);
        const QByteArray target = start.at(1);
        // For "GET /a?b=1 HTTP/1.1" the path is "/a" and the query "b=1".
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        // Stays 0 without a Content-Length header, and the request then has no body.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a length of 20, the
        // request is complete at 124 bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        handle(socket, std::move(request));
        // Must come before the next round, where operator[] would insert a fresh entry for a
        // closed socket.
        if (!m_buffers.contains(socket))
            return;
    }
}

void FakeHttpServer::handle(QTcpSocket* socket, FakeHttpRequest request)
{
    request.order = ++m_order;
    request.connection = socket->property("connection").toInt();
    // Recorded before any reply is chosen, so unrouted, stalled and closed requests are seen by
    // the test too.
    m_requests.append(request);
    if (m_kept == KeptConnections::ClosedAfterReading && socket->property("answered").toBool()) {
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        socket->deleteLater();
        return;
    }
    FakeHttpReply reply = FakeHttpReply::text(404, QByteArrayLiteral("not found"));
    for (const auto& [key, handler] : m_routes) {
        if (key.first == request.method && key.second == request.path) {
            reply = handler(request);
            break;
        }
    }
    // The idle timer was stopped on arrival and stays stopped, so the idle limit does not end a
    // stalled connection.
    if (reply.stall)
        return;
    // As an HTTP/1.1 server must: a request that asks for "Connection: close" gets the reply and
    // then the connection is closed.
    if (request.header("Connection").toLower().contains("close")) {
        reply.headers.append({ QByteArrayLiteral("Connection"), QByteArrayLiteral("close") });
        reply.closeAfterReply = true;
    }
    // A delayed answer can outlive its socket. The guarded pointer covers a deleted socket, the
    // table lookup one that is closed but not deleted yet.
    QPointer<QTcpSocket> guarded(socket);
    auto answer = [this, guarded, reply] {
        if (!guarded || !m_buffers.contains(guarded))
            return;
        // Checked after the delay, so a reply with both delayMs and close holds the connection for
        // that time and then ends it without a byte.
        if (reply.close) {
            m_buffers.remove(guarded);
            guarded->disconnectFromHost();
            guarded->deleteLater();
            return;
        }
        send(guarded, reply);
        guarded->setProperty("answered", true);
        idleAgain(guarded);
        // disconnectFromHost() sends the pending bytes before closing. Deletion is left to the
        // disconnected handler, since deleting here could cut the reply short.
        if (reply.closeAfterReply) {
            m_buffers.remove(guarded);
            guarded->disconnectFromHost();
        }
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, answer);
    else
        answer();
}

void FakeHttpServer::send(QTcpSocket* socket, const FakeHttpReply& reply)
{
    static const QHash<int, QByteArray> reasons { { 200, "OK" }, { 201, "Created" }, { 202, "Accepted" },
        { 204, "No Content" }, { 302, "Found" }, { 307, "Temporary Redirect" }, { 308, "Permanent Redirect" },
        { 400, "Bad Request" }, { 401, "Unauthorized" }, { 403, "Forbidden" }, { 404, "Not Found" },
        { 500, "Internal Server Error" } };
    // A status without an entry gets a generic phrase: 418 is sent as "418 Status".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasons.value(reply.status, QByteArrayLiteral("Status")) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    // A Content-Length given in the reply's own headers is sent as it is, even if it differs from
    // the body size.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "\r\n" + reply.body;
    socket->write(out);
}
