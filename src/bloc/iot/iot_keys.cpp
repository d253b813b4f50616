#include "bloc/iot/iot_keys.h"

#include "platform/http_client.h"
#include "platform/log_secrets.h"

namespace {

// A channel id that percent-encoding cannot keep inside its segment: "." and ".." stay dot
// segments on the wire (URLs decode an encoded dot), so they would move the request up.
bool usableChannel(const QString& channel)
{
    return !channel.isEmpty() && channel != QLatin1String(".") && channel != QLatin1String("..");
}

} // namespace

QString IotTarget::messagePath() const
{
    return QStringLiteral("channels/") + QString::fromLatin1(http::encodeQueryComponent(channel))
        + QStringLiteral("/messages/virelv3/d");
}

IotKeys& IotKeys::process()
{
    static IotKeys keys;
    return keys;
}

void IotKeys::takeIdentity(
    const QString& deviceId, const QString& thingId, const QString& thingKey, const QList<QString>& channels)
{
    if (deviceId.isEmpty() || thingId.isEmpty() || thingKey.isEmpty() || channels.isEmpty()
        || !usableChannel(channels.first())) {
        setTarget(std::nullopt);
        return;
    }
    setTarget(IotTarget { deviceId, thingKey, channels.first() });
}

void IotKeys::takeBootstrap(const QString& deviceId, const Bootstrap& reply)
{
    // A record without a channel names no target: what is held stays, the key of this device
    // from an earlier check included. It is held with the device it came for, so it serves no
    // other one.
    if (reply.mainflux_channels.isEmpty())
        return;
    if (deviceId.isEmpty() || reply.mainflux_key.isEmpty()
        || !usableChannel(reply.mainflux_channels.first().id)) {
        setTarget(std::nullopt);
        return;
    }
    setTarget(IotTarget { deviceId, reply.mainflux_key, reply.mainflux_channels.first().id });
}

void IotKeys::setTarget(std::optional<IotTarget> target)
{
    m_target = std::move(target);
    if (this != &process())
        return;
    log_secrets::Secrets key;
    if (m_target)
        key.values.append(m_target->thingKey);
    log_secrets::hold(log_secrets::Holder::IotKey, key);
}

std::optional<IotTarget> IotKeys::targetFor(const QString& deviceId) const
{
    if (!m_target || deviceId.isEmpty() || m_target->deviceId != deviceId)
        return std::nullopt;
    return m_target;
}
