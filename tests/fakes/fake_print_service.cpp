/*
 * Plays the print service with a loopback HTTP server: the constructor starts it and installs
 * default replies, and the two setters each put one reply list on two paths, so a job URL with or
 * without a trailing slash works.
 */
#include "fakes/fake_print_service.h"

#include "entity/json/json_model.h"

FakePrintService::FakePrintService()
    : m_server(std::make_unique<FakeHttpServer>())
{
    m_server->listen();
    // Read after listen(), since it carries the port, and kept apart from the server so that url()
    // still answers once stop() has destroyed it.
    m_url = m_server->baseUrl() + QLatin1String(jobPath);
    setJobReplies({ FakeHttpReply::json(200, QByteArrayLiteral("{\"jobId\":1}")) });
    setStatusReplies({ FakeHttpReply::json(200, QByteArrayLiteral("{\"Result\":\"OK\"}")) });
}

// The print URL with a trailing slash is served too; its status checks then arrive on "//checkStatus".
void FakePrintService::setJobReplies(const QList<FakeHttpReply>& replies)
{
    m_server->routeSequence(QByteArrayLiteral("POST"), jobPath, replies);
    m_server->routeSequence(QByteArrayLiteral("POST"), QByteArray(jobPath) + '/', replies);
}

void FakePrintService::setStatusReplies(const QList<FakeHttpReply>& replies)
{
    m_server->routeSequence(QByteArrayLiteral("POST"), statusPath, replies);
    m_server->routeSequence(QByteArrayLiteral("POST"), QByteArray(jobPath) + "//checkStatus", replies);
}

bool FakePrintService::waitForRequests(int count, int timeoutMs)
{
    // False at once after stop().
    return m_server && m_server->waitForRequests(count, timeoutMs);
}

QList<FakeHttpRequest> FakePrintService::jobsOf(const QList<FakeHttpRequest>& requests)
{
    QList<FakeHttpRequest> jobs;
    for (const auto& request : requests) {
        // Exact match: a job posted with the trailing slash is left out.
        if (request.path == jobPath)
            jobs.append(request);
    }
    return jobs;
}

QString FakePrintService::rowText(const FakeHttpRequest& job, const char* key)
{
    const OrderedJson body = decodeJsonObject(job.body);
    return QString::fromStdString(body.at("functions").at(key).begin().value().at(0).get<std::string>());
}
