#pragma once

#include "fakes/fake_http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct MediaQuery;

// One item the fake administration server keeps in its media library.
struct FakeMedia {
    qint64 mid = 0;
    QString name;
    qint64 type = 1;
    qint64 size = 0;
    qint64 cs = 0;
    qint64 duration = 0;
    QString url;
    QString created = QStringLiteral("2024-05-06T07:08:09.000");
};

// The media library of the fake administration server: answers GET "/admin/medias" with the
// slice at the request's offset (limit 10), filtered by name (substring) and type (-1 all),
// as the real server's page object {"total", "offset", "items"}.
class FakeMediaLibrary {
public:
    explicit FakeMediaLibrary(FakeHttpServer& server);

    // Items named "media 01", "media 02", ... of type 1, each with its own size, checksum and
    // duration.
    static QList<FakeMedia> numbered(int count);

    QList<FakeMedia> items;
    // Consulted first for every request: a reply to send instead of the page (an error, a
    // delayed page), or nothing for the usual page.
    std::function<std::optional<FakeHttpReply>(const MediaQuery&)> script;

    // The JSON page the server answers for these query values.
    QByteArray page(qint64 offset, const QString& name, int type) const;
    static QByteArray itemJson(const FakeMedia& item, int index);
};

// The query values of one request, decoded.
struct MediaQuery {
    QString limit, offset, name, mediaId, type;
    static MediaQuery of(const FakeHttpRequest& request);
};
