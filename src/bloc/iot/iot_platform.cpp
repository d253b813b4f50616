/*
 * Sends commands to the IoT platform and asks it whether a device is known. The writers build a
 * command and pass it to sendMessage, which looks up the device's key and channel, posts the
 * envelope and puts the outcome on the owner's message stream. The bootstrap check runs
 * separately: it returns its answer to the caller instead of showing it, and registration() wraps
 * it as a pre-check. Both coroutines copy the links before their first wait, so the platform value
 * that started them may be gone when the reply arrives.
 */
#include "bloc/iot/iot_platform.h"

#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "utils/my_http_overrides.h"

#include <cstdio>

namespace {

// The authorization value goes out bare, with no scheme word before it: sendMessage passes the
// thing key, getBootstrap the verification code.
http::Headers platformHeaders(const QString& authorization)
{
    return {
        { QStringLiteral("Accept"), QStringLiteral("application/json") },
        { QStringLiteral("Content-Type"), QStringLiteral("application/json") },
        { QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*") },
        { QStringLiteral("Access-Control-Allow-Methods"),
            QStringLiteral("GET, POST, OPTIONS, PUT, PATCH, DELETE") },
        { QStringLiteral("Authorization"), authorization },
    };
}

} // namespace

IotLinks IotLinks::process()
{
    IotLinks links;
    // Both functions run when a call is made, not here, so each request asks for the base address
    // and a client afresh.
    links.platformBaseUrl = [] { return deployment::iotPlatformBaseUrl(); };
    links.httpClient = [] { return MyHttpOverrides::createHttpClient(); };
    links.keys = &IotKeys::process();
    return links;
}

IotPlatform::IotPlatform(QObject* owner, Stream<QString>& message, IotLinks links)
    : m_owner(owner)
    , m_message(&message)
    , m_links(std::move(links))
{
}

IotPlatform IotPlatform::of(V3DeviceClient& client, IotLinks links)
{
    IotPlatform platform(client.owner(), client.messageStream(), std::move(links));
    // A shared pointer to the client's text, not a copy of it, so showsDevice compares with the
    // value at the time it is asked. The plain constructor leaves it null, and then every device
    // passes.
    platform.m_shown = client.shownDevice();
    return platform;
}

bool IotPlatform::showsDevice(const QString& deviceId) const
{
    return m_owner && (!m_shown || m_shown->isEmpty() || *m_shown == deviceId);
}

QString IotPlatform::replyText(int status, const QByteArray& body)
{
    // Only 202 counts as success; even a 200 is shown as a failure. A 404 with body "no channel"
    // gives "fail no channel 404", and an empty body leaves two blanks: "fail  404".
    if (status == 202)
        return QStringLiteral("success");
    return QStringLiteral("fail ") + QString::fromUtf8(body) + QLatin1Char(' ') + QString::number(status);
}

QCoro::Task<> IotPlatform::sendMessage(IotCommand command)
{
    // Everything this call needs, copied before the first wait: the platform value may go.
    OwnerGuard<QObject> owner = m_owner;
    Stream<QString>* messageStream = m_message;
    const IotLinks links = m_links;
    if (!owner)
        co_return;
    // Looked up by the command's own device id, so a command for a device other than the one held
    // finds no target and stops here, before any request.
    const std::optional<IotTarget> target
        = links.keys ? links.keys->targetFor(command.deviceId) : std::optional<IotTarget>();
    if (!target) {
        messageStream->sink(QStringLiteral("fail thingKey, channel empty"));
        co_return;
    }
    // The envelope that is posted; the log line below uses logText() instead, where masked values
    // replace the payload's secrets.
    const QByteArray body = command.text();
    const QString url = links.platformBaseUrl() + QStringLiteral("/http/") + target->messagePath();
    debugLog(QStringLiteral("SEND MESSAGE: ") + QString::fromUtf8(command.logText()));
    debugLog(QStringLiteral("SEND MESSAGE: ") + url);
    const http::HttpClient client = links.httpClient();
    const http::Headers headers = platformHeaders(target->thingKey);
    try {
        auto request = client.post(url, headers, body);
        const http::Response reply = co_await request;
        // The owner may have gone during the wait, so the stream pointer must not be used before
        // this test. Leaving here also saves decoding a reply nobody will see.
        if (!owner)
            co_return;
        // The status is captured by value and replyText is static, so the decoding needs nothing
        // from this platform value, wherever it runs.
        auto making
            = large_reply::decoded(reply.body, [status = reply.statusCode](const QByteArray& replyBody) {
                  return replyText(status, replyBody);
              });
        const QString text = co_await making;
        // Tested again because decoding was a second wait in which the owner could have left.
        if (owner)
            messageStream->sink(text);
    } catch (const http::HttpFailure& e) {
        if (owner)
            messageStream->sink(QStringLiteral("fail ") + e.text() + QLatin1Char('}'));
    }
}

void IotPlatform::sendShowInfo(const V3FamilyStrategy::AudioShow& show, const iot::ClockReading& clock)
{
    (void)sendMessage(iot::audioShowCommand(show, clock));
    // The stop is a second, independent command that does not wait for the show's reply. Each
    // reports its own outcome, so action 4 on a device without a key shows the failure text twice.
    if (show.action == 4)
        streamBack(iot::streambackStop(show.deviceId));
}

void IotPlatform::sendShowFM(const V3FamilyStrategy::FmShow& show, const iot::ClockReading& clock)
{
    (void)sendMessage(iot::fmShowCommand(show, clock));
    if (show.action == 4)
        streamBack(iot::streambackStop(show.deviceId));
}

void IotPlatform::streamBack(const V3FamilyStrategy::Streamback& streamback)
{
    (void)sendMessage(iot::streambackCommand(streamback));
}

void IotPlatform::createRecord(const RecordCreate& record, const QString& deviceId)
{
    const IotCommand command = iot::recordCommand(record, deviceId);
    const QByteArray text = command.text();
    // Written by length from the same envelope that sendMessage posts, and flushed so the line
    // appears at once even when the output is buffered. It is printed even if the device has no
    // target and nothing is sent.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    (void)sendMessage(command);
}

std::optional<QString> IotPlatform::bootstrapBaseUrl(const std::optional<AppSetting>& setting) const
{
    if (!setting)
        return std::nullopt;
    // Any value other than 0 selects the record's own address, which is returned as it stands,
    // even when empty.
    if (setting->server == 0)
        return m_links.platformBaseUrl();
    return setting->serverAddress;
}

QCoro::Task<BootstrapAnswer> IotPlatform::getBootstrap(
    QString deviceId, QString vCode, std::optional<QString> baseUrl)
{
    const IotLinks links = m_links;
    if (!baseUrl)
        co_return BootstrapAnswer {
            V3DeviceClient::KnownCheck::failed(QStringLiteral("settings record unreadable")), {}
        };
    // URLs decode an encoded dot, so "." and ".." would stay dot segments and move the request; an
    // id longer than a request line any server takes (a device's text of megabytes) asks nothing.
    constexpr qsizetype kLongestId = 2048;
    // The length is counted before percent-encoding: an id of 2048 characters is still asked
    // about, one of 2049 is refused.
    if (deviceId.isEmpty() || deviceId == QLatin1String(".") || deviceId == QLatin1String("..")
        || deviceId.size() > kLongestId)
        co_return BootstrapAnswer { V3DeviceClient::KnownCheck::failed(QStringLiteral("invalid device id")),
            {} };
    // Encoding keeps the id in one path segment: "a/b" becomes "a%2Fb" and cannot add a level to
    // the path.
    const QString url = *baseUrl + QStringLiteral("/things/bootstrap/")
        + QString::fromLatin1(http::encodeQueryComponent(deviceId));
    const http::HttpClient client = links.httpClient();
    const http::Headers headers = platformHeaders(vCode);
    try {
        auto request = client.get(url, headers);
        const http::Response reply = co_await request;
        // Any answer other than 200, a 500 included, means not known, and its body is dropped.
        // Only a request that got no answer counts as failed, through the catch below.
        if (reply.statusCode == 200)
            co_return BootstrapAnswer { V3DeviceClient::KnownCheck::known(), reply.body };
        co_return BootstrapAnswer { V3DeviceClient::KnownCheck::notKnown(), {} };
    } catch (const http::HttpFailure& e) {
        co_return BootstrapAnswer { V3DeviceClient::KnownCheck::failed(e.text()), {} };
    }
}

namespace {

// Its own frame holds everything, so the check may outlive the registration's closure.
QCoro::Task<V3DeviceClient::KnownCheck> knownCheck(
    IotPlatform platform, QString deviceId, QString vCode, std::optional<QString> baseUrl)
{
    auto check = platform.getBootstrap(std::move(deviceId), std::move(vCode), std::move(baseUrl));
    const BootstrapAnswer answer = co_await check;
    co_return answer.check;
}

} // namespace

V3DeviceClient::Registration IotPlatform::registration(
    const QString& deviceId, const QString& vCode, std::optional<QString> baseUrl) const
{
    V3DeviceClient::Registration registration;
    registration.showsOtherStatus = true;
    // The closure captures a copy of the platform, not a pointer to it, so the registration can be
    // kept and checked after this object is gone. Each call starts a new check with the id, code
    // and address given here.
    registration.alreadyKnown = [platform = *this, deviceId, vCode, baseUrl] {
        return knownCheck(platform, deviceId, vCode, baseUrl);
    };
    return registration;
}
