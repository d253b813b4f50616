#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

// The label print service on loopback: answers every job post and every "/checkStatus" post with
// scripted replies, records each request in arrival order with the connection it came on, and
// closes each connection after its reply.
class FakePrintService : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
        QByteArray body;
        int connection = 0; // 1 for the first connection accepted, and so on
        QByteArray header(const QByteArray& name) const;
    };

    explicit FakePrintService(QObject* parent = nullptr);

    // Listens on 127.0.0.1, on a free port.
    bool start();
    void stop();
    QString url() const; // the service's print URL, "http://127.0.0.1:<port>/WebPrintSDK/bixolon-tx403"

    // Job replies are used in turn, the last one again once they run out; so are status replies.
    void setJobReplies(const QList<Reply>& replies) { m_jobReplies = replies; }
    void setStatusReplies(const QList<Reply>& replies) { m_statusReplies = replies; }

    QList<Request> requests() const { return m_requests; }
    // Waits (spinning the event loop) until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    void accept();
    Reply nextReply(bool status);

    QTcpServer m_server;
    QList<Reply> m_jobReplies { { 200, QByteArrayLiteral("{\"jobId\":1}") } };
    QList<Reply> m_statusReplies { { 200, QByteArrayLiteral("{\"Result\":\"OK\"}") } };
    int m_jobsAnswered = 0;
    int m_statusAnswered = 0;
    int m_connections = 0;
    QList<Request> m_requests;
};
