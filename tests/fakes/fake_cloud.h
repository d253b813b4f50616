#pragma once

#include "fakes/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The v4 cloud's REST side on 127.0.0.1: "/api/v1/token-auth" answers a login with the token
// "tok-1", "/api/v1/playlist/list" with samplePlaylists(). Both answers can be replaced; the
// server records every request.
class FakeCloud {
public:
    FakeCloud();

    bool listen() { return m_server.listen(); }
    FakeHttpServer& server() { return m_server; }
    // The value of [servers] api_base_url that points here: base URL + "/api/v1".
    QString apiBaseUrl() const { return m_server.baseUrl() + QStringLiteral("/api/v1"); }

    void setLogin(FakeHttpReply reply);
    void setPlaylists(FakeHttpReply reply);

    QList<FakeHttpRequest> requestsTo(const QByteArray& path) const;

    // A login reply with every key of the cloud's, carrying `token`.
    static QByteArray loginReply(const QByteArray& token);
    // Two playlists: "Tin sáng" (7, 309 s, media 501 and 502) and "Tin tối" (8, 3909 s, media 601).
    static QByteArray samplePlaylists();

private:
    FakeHttpServer m_server;
};
