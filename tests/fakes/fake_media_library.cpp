/*
 * Serves a searchable, paged media list as JSON from a route on a server the test supplies. Each
 * request is parsed into a query, offered to the optional script, and otherwise answered from the
 * items as they are at that moment.
 */
#include "fakes/fake_media_library.h"

#include <QUrlQuery>

FakeMediaLibrary::FakeMediaLibrary(FakeHttpServer& server)
{
    // The handler keeps a pointer to this object, which must stay in place while the server can
    // still receive requests.
    server.route("GET", "/admin/medias", [this](const FakeHttpRequest& request) {
        const MediaQuery q = MediaQuery::of(request);
        if (script) {
            if (std::optional<FakeHttpReply> scripted = script(q))
                return *scripted;
        }
        // An offset or type that is not a number reads as 0; only -1 turns the type filter off.
        return FakeHttpReply::json(200, page(q.offset.toLongLong(), q.name, q.type.toInt()));
    });
}

QList<FakeMedia> FakeMediaLibrary::numbered(int count)
{
    QList<FakeMedia> list;
    for (int i = 1; i <= count; ++i) {
        FakeMedia m;
        // Values follow the number: item 3 is "media 03" with mid 103, size 1003, cs 5003 and
        // duration 63.
        m.mid = 100 + i;
        m.name = QStringLiteral("media %1").arg(i, 2, 10, QLatin1Char('0'));
        m.size = 1000 + i;
        m.cs = 5000 + i;
        m.duration = 60 + i;
        m.url = QStringLiteral("https://files.invalid/%1.mp3").arg(i);
        list.append(m);
    }
    return list;
}

static QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += '\\';
        out += QString(c).toUtf8();
    }
    return out + "\"";
}

QByteArray FakeMediaLibrary::itemJson(const FakeMedia& m, int index)
{
    return "{\"mid\":" + QByteArray::number(m.mid) + ",\"name\":" + quoted(m.name)
        + ",\"index\":" + QByteArray::number(index) + ",\"type\":" + QByteArray::number(m.type)
        + ",\"size\":" + QByteArray::number(m.size) + ",\"cs\":" + QByteArray::number(m.cs)
        + ",\"duration\":" + QByteArray::number(m.duration) + ",\"url\":" + quoted(m.url)
        + ",\"created\":" + quoted(m.created) + ",\"visibility\":\"public\",\"created_by\":\"tester\"}";
}

QByteArray FakeMediaLibrary::page(qint64 offset, const QString& name, int type) const
{
    QList<FakeMedia> matching;
    for (const FakeMedia& m : items)
        if ((type == -1 || m.type == type) && m.name.contains(name))
            matching.append(m);
    // The total counts every match, not just this page.
    QByteArray body = "{\"total\":" + QByteArray::number(matching.size())
        + ",\"offset\":" + QByteArray::number(offset) + ",\"items\":[";
    // Pages hold ten items whatever limit was asked for. With 25 matches, offset 20 gives indexes
    // 20 to 24; a negative offset or one past the end gives no items.
    for (qint64 i = offset; i >= 0 && i < matching.size() && i < offset + 10; ++i) {
        if (i > offset)
            body += ',';
        body += itemJson(matching.at(i), int(i));
    }
    return body + "]}";
}

MediaQuery MediaQuery::of(const FakeHttpRequest& request)
{
    // The query is split while still encoded and the values decoded afterwards, so a "%26" in a
    // name does not end it.
    const QUrlQuery query(QString::fromUtf8(request.query));
    auto value
        = [&](const char* key) { return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); };
    return { value("limit"), value("offset"), value("name"), value("media_id"), value("type") };
}
