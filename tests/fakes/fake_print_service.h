#pragma once

#include "fakes/fake_http_server.h"

#include <memory>

// The label print service on loopback: scripted replies to job posts and to "/checkStatus"
// posts, every request recorded in arrival order (with the connection it came on).
class FakePrintService {
public:
    static constexpr const char* jobPath = "/WebPrintSDK/bixolon-tx403";
    static constexpr const char* statusPath = "/WebPrintSDK/bixolon-tx403/checkStatus";

    FakePrintService();

    // The print URL, "http://127.0.0.1:<port>/WebPrintSDK/bixolon-tx403"; it stays valid after stop().
    QString url() const { return m_url; }
    // The service goes away: later requests are refused.
    void stop() { m_server.reset(); }

    // Replies are used in turn and the last one repeats. By default a job gets 200 {"jobId":1}
    // and a status check 200 {"Result":"OK"}.
    void setJobReplies(const QList<FakeHttpReply>& replies);
    void setStatusReplies(const QList<FakeHttpReply>& replies);

    // For scripts beyond fixed replies (a handler per request).
    FakeHttpServer& server() { return *m_server; }

    QList<FakeHttpRequest> requests() const
    {
        return m_server ? m_server->requests() : QList<FakeHttpRequest>();
    }
    bool waitForRequests(int count, int timeoutMs = 5000);

    // The job posts among `requests`, in arrival order.
    static QList<FakeHttpRequest> jobsOf(const QList<FakeHttpRequest>& requests);
    // The text a job prints in its row `key` ("func2", "func11", ...).
    static QString rowText(const FakeHttpRequest& job, const char* key);

private:
    std::unique_ptr<FakeHttpServer> m_server;
    QString m_url;
};
