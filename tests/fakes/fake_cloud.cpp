/*
 * Answers the cloud's login and playlist calls from two routes on a local HTTP server, each
 * holding one canned reply. The constructor fills both routes, so a test only has to call listen()
 * and point the client at apiBaseUrl(). A setter registers the same method and path again, which
 * replaces the earlier reply for the requests that follow.
 */
#include "fakes/fake_cloud.h"

FakeCloud::FakeCloud()
{
    setLogin(FakeHttpReply::json(200, loginReply("tok-1")));
    setPlaylists(FakeHttpReply::json(200, samplePlaylists()));
}

void FakeCloud::setLogin(FakeHttpReply reply)
{
    m_server.route("POST", "/api/v1/token-auth", std::move(reply));
}

void FakeCloud::setPlaylists(FakeHttpReply reply)
{
    m_server.route("GET", "/api/v1/playlist/list", std::move(reply));
}

QList<FakeHttpRequest> FakeCloud::requestsTo(const QByteArray& path) const
{
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest& request : m_server.requests())
        if (request.path == path)
            found << request;
    return found;
}

// The token is inserted without escaping, so it must hold no quote or backslash.
QByteArray FakeCloud::loginReply(const QByteArray& token)
{
    return "{\"token\":\"" + token
        + "\",\"user_id\":\"u-1\",\"user_name\":\"dorvik@x.test\",\"full_name\":\"Dorvik\",\"role\":2,"
          "\"expire_date\":1893456000,\"notification_mode\":0,\"require_change_password\":false}";
}

QByteArray FakeCloud::samplePlaylists()
{
    // Each playlist's Duration is the sum of its medias, 120 + 189 = 309 for the first; keep them
    // in step when editing.
    return QByteArray(
        "[{\"ID\":7,\"Name\":\"Tin "
        "s\xc3\xa1ng\",\"Description\":\"morning\",\"Onwer\":\"dorvik\",\"Level\":1,"
        "\"Duration\":309,\"CreatedAt\":\"2024-05-01T10:20:30Z\",\"Private\":false,\"State\":1,\"Medias\":["
        "{\"ID\":501,\"Name\":\"a\",\"Type\":1,\"URL\":\"u\",\"Value\":1,\"Duration\":120,\"Seq\":1,\"Size\":"
        "1000,"
        "\"CS\":77},"
        "{\"ID\":502,\"Name\":\"b\",\"Type\":2,\"URL\":\"v\",\"Value\":1.5,\"Duration\":189,\"Seq\":2,"
        "\"Size\":2000,\"CS\":88}]},"
        "{\"ID\":8,\"Name\":\"Tin "
        "t\xe1\xbb\x91i\",\"Description\":\"evening\",\"Onwer\":\"dorvik\",\"Level\":1,"
        "\"Duration\":3909,\"CreatedAt\":\"2024-05-02T18:00:00Z\",\"Private\":true,\"State\":1,\"Medias\":["
        "{\"ID\":601,\"Name\":\"c\",\"Type\":1,\"URL\":\"w\",\"Value\":2,\"Duration\":3909,\"Seq\":1,"
        "\"Size\":3000,\"CS\":99}]}]");
}
