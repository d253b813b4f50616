/*
 * Plays the platform's bootstrap and message endpoints on one local HTTP server and reads the
 * commands back out of the recorded requests. Tests register replies by device id or by channel;
 * requests are told apart afterwards by path prefix alone. The server exists until stop(), which
 * also discards its recorded requests, so read them before that.
 */
#include "fakes/fake_iot_platform.h"

#include "platform/http_client.h"

#include <QElapsedTimer>
#include <QTest>

FakeIotPlatform::FakeIotPlatform()
    : m_server(std::make_unique<FakeHttpServer>())
{
    if (!m_server->listen())
        qFatal("no port for the fake IoT platform");
    // Kept as a copy because the server, and its port with it, is gone after stop().
    m_baseUrl = m_server->baseUrl();
    m_messageReply = FakeHttpReply::json(202, QByteArray());
}

QByteArray FakeIotPlatform::bootstrapPath(const QString& deviceId)
{
    return QByteArrayLiteral("/things/bootstrap/") + http::encodeQueryComponent(deviceId);
}

void FakeIotPlatform::setBootstrap(const QString& deviceId, const FakeHttpReply& reply)
{
    m_server->route(QByteArrayLiteral("GET"), bootstrapPath(deviceId), reply);
}

QByteArray FakeIotPlatform::bootstrapBody(
    const QString& thingId, const QString& thingKey, const QStringList& channels)
{
    OrderedJson list = OrderedJson::array();
    for (const QString& channel : channels)
        list.push_back({ { "id", channel.toStdString() }, { "name", "messages" }, { "metadata", nullptr } });
    OrderedJson body = OrderedJson::object();
    body["mainflux_id"] = thingId;
    body["mainflux_key"] = thingKey;
    body["mainflux_channels"] = list;
    body["content"] = "";
    return encodeJson(body);
}

QList<FakeHttpRequest> FakeIotPlatform::requestsUnder(const QByteArray& prefix) const
{
    QList<FakeHttpRequest> found;
    // After stop() the lists are simply empty, while server() must no longer be called.
    if (!m_server)
        return found;
    for (const FakeHttpRequest& request : m_server->requests()) {
        if (request.path.startsWith(prefix))
            found.append(request);
    }
    return found;
}

QList<FakeHttpRequest> FakeIotPlatform::bootstrapRequests() const
{
    return requestsUnder("/things/bootstrap/");
}

QByteArray FakeIotPlatform::messagePath(const QString& channel)
{
    return QByteArrayLiteral("/http/channels/") + http::encodeQueryComponent(channel)
        + QByteArrayLiteral("/messages/virelv3/d");
}

void FakeIotPlatform::acceptMessages(const QString& channel)
{
    // Kept once per channel, so setMessageReply() routes each one a single time.
    if (!m_channels.contains(channel))
        m_channels.append(channel);
    m_server->route(QByteArrayLiteral("POST"), messagePath(channel), m_messageReply);
}

void FakeIotPlatform::setMessageReply(const FakeHttpReply& reply)
{
    m_messageReply = reply;
    // The routes hold copies of the reply, so changing the member alone would not reach channels
    // already accepted.
    for (const QString& channel : std::as_const(m_channels))
        m_server->route(QByteArrayLiteral("POST"), messagePath(channel), m_messageReply);
}

QList<FakeHttpRequest> FakeIotPlatform::messages() const
{
    return requestsUnder("/http/");
}

bool FakeIotPlatform::waitForMessages(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Polls the messages alone, since the server's own wait would count bootstrap requests as
    // well. The count includes messages that arrived before the call.
    while (messages().size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

OrderedJson FakeIotPlatform::command(const FakeHttpRequest& message)
{
    const OrderedJson envelope = decodeJson(message.body);
    // Anything but an array with exactly one object gives an empty value, not an error.
    if (!envelope.is_array() || envelope.size() != 1 || !envelope.at(0).is_object())
        return OrderedJson();
    return envelope.at(0);
}

OrderedJson FakeIotPlatform::payload(const FakeHttpRequest& message)
{
    const OrderedJson object = command(message);
    if (!object.contains("vs") || !object.at("vs").is_string())
        return OrderedJson();
    // "vs" is a string that itself holds JSON, hence the second decoding: [{"vs":"{\"a\":1}"}]
    // gives {"a":1}.
    return decodeJson(QByteArray::fromStdString(object.at("vs").get<std::string>()));
}
