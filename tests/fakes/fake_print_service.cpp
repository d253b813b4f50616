#include "fakes/fake_print_service.h"

#include <QTcpSocket>
#include <QTest>

FakePrintService::FakePrintService(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakePrintService::accept);
}

bool FakePrintService::start()
{
    return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

void FakePrintService::stop()
{
    m_server.close();
}

QString FakePrintService::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/WebPrintSDK/bixolon-tx403").arg(m_server.serverPort());
}

QByteArray FakePrintService::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakePrintService::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

FakePrintService::Reply FakePrintService::nextReply(bool status)
{
    const QList<Reply>& replies = status ? m_statusReplies : m_jobReplies;
    int& answered = status ? m_statusAnswered : m_jobsAnswered;
    const Reply reply = replies.at(qMin(answered, int(replies.size()) - 1));
    ++answered;
    return reply;
}

void FakePrintService::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const int connection = ++m_connections;
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, connection] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            request.connection = connection;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            request.method = start.value(0);
            request.path = start.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({ name, value });
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            m_requests.append(request);

            const Reply reply = nextReply(request.path.endsWith("/checkStatus"));
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n"
                + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size())
                + "\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
        });
    }
}
