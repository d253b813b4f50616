#pragma once

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class QUrl;

// The HTTP client's connections, per origin (scheme, host and port). Window thread only.
//
// Reads to an origin go through a manager of the origin's, whose connections stay open for the
// next read. A write to the origin goes out at once on a connection of its own (the client makes
// it), and the manager the reads had is retired: it goes, closing its kept connections, as soon as
// the reads it still carries have ended. While a write is going out (until its request is on its
// connection; over TLS, until its handshake is done), new reads to the origin are held back; then
// they go on, on a manager made after it, whose connections open after the write's. A device that
// serves one connection at a time so takes the write's connection next, where it would wait behind
// a connection kept open for reads, and the reads' after it; a device that serves many answers the
// reads while it carries out the write. Nothing of one origin waits on another's.
namespace http::connections {

// A manager of reads and the reads it carries now.
struct Pool {
    QPointer<QNetworkAccessManager> manager;
    int reads = 0;
    bool retired = false; // no new read takes it; it goes with its last read
};

// "scheme://host:port", the port the scheme's default where the URL names none.
QString originOf(const QUrl& url);

// Every manager is made here, so that a write's own manager works as a read's does.
QNetworkAccessManager* newManager();

// The pool for a read to `origin`, taken once no write to the origin is under way; null when the
// deadline passed first. Give it back with readEnded once the read's reply is done with.
QCoro::Task<std::shared_ptr<Pool>> beginRead(QString origin, QDeadlineTimer deadline);
void readEnded(const std::shared_ptr<Pool>& pool);

// A write to an origin, from its call to its end: it holds new reads to the origin back until it
// has gone out, or has ended without going out.
class Write {
public:
    explicit Write(QString origin);
    ~Write();
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;

    // Its request is on its connection: the reads it holds may go. Only the first call counts.
    void wentOut();

private:
    QString m_origin;
    bool m_out = false;
};

} // namespace http::connections
