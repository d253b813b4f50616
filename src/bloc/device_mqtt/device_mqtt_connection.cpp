/*
 * Runs a device page's broker link around one current MqttClient. connectToBroker() configures a
 * new client, wires its signals to the callbacks, makes it current and starts run(), which awaits
 * the connect and handles its failure. Success and later state changes arrive through the signals
 * instead. Comparing a client with m_client tells whether it has been replaced in the meantime.
 */
#include "bloc/device_mqtt/device_mqtt_connection.h"

#include "bloc/device_mqtt/mqtt_device_command.h"
#include "platform/debug_log.h"
#include "platform/mqtt_client.h"
#include "utils/global_variable.h"

namespace {

constexpr int kKeepAliveSeconds = 20;

// Callbacks are optional; calling an empty std::function would throw.
void call(const std::function<void()>& push)
{
    if (push)
        push();
}

} // namespace

DeviceMqttConnection::DeviceMqttConnection(DeviceMqttCallbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
}

DeviceMqttConnection::~DeviceMqttConnection()
{
    replace(nullptr);
}

bool DeviceMqttConnection::namesBroker(const QString& host, qint64 port)
{
    return !host.isEmpty() && port >= 1 && port <= 65535;
}

bool DeviceMqttConnection::takeBroker(const QString& host, qint64 port, int mqttState)
{
    if (mqttState != 0 || !namesBroker(host, port))
        return false;
    GlobalVariable::mqttBrokerHost = host;
    GlobalVariable::mqttBrokerPort = int(port);
    return true;
}

DeviceMqttCallbacks DeviceMqttCallbacks::states(std::function<void(int)> push)
{
    // The order must follow the struct's fields: connected, disconnected, autoReconnect,
    // autoReconnected. push itself must not be empty, since it is called unchecked.
    return { [push] { push(1); }, [push] { push(0); }, [push] { push(2); }, [push] { push(3); } };
}

bool DeviceMqttConnection::busy() const
{
    return m_client && m_client->state() != MqttConnectionState::Disconnected;
}

void DeviceMqttConnection::replace(MqttClient* client)
{
    if (MqttClient* old = m_client.data()) {
        // Signals are cut first, so the disconnect below cannot reach the page's callbacks.
        // Deletion is deferred because this may run while the old client is still emitting a
        // signal.
        QObject::disconnect(old, nullptr, this, nullptr);
        old->disconnectFromBroker();
        old->deleteLater();
    }
    m_client = client;
}

void DeviceMqttConnection::connectToBroker(const DeviceMqttSettings& settings)
{
    if (busy() || !namesBroker(settings.host, settings.port))
        return;
    if (!settings.connectLog.isEmpty())
        debugLog(settings.connectLog);
    // The port was bounded by namesBroker above, so the cast to 16 bits loses nothing.
    auto* client = new MqttClient(settings.host, quint16(settings.port), settings.clientId, this);
    client->setProtocolVersion(MqttProtocolVersion::V31);
    client->setKeepAlivePeriod(kKeepAliveSeconds);
    client->setCleanSession(true);
    client->setAutoReconnect(true);
    connect(client, &MqttClient::connected, this, [this] {
        debugLog(QStringLiteral("MQTT onConnected"));
        call(m_callbacks.connected);
    });
    connect(client, &MqttClient::disconnected, this, [this] {
        debugLog(QStringLiteral("MQTT onDisconnected"));
        call(m_callbacks.disconnected);
    });
    connect(client, &MqttClient::autoReconnectStarted, this, [this] {
        debugLog(QStringLiteral("MQTT Client auto reconnection start"));
        call(m_callbacks.autoReconnect);
    });
    connect(client, &MqttClient::autoReconnected, this, [this] {
        // The line as the tool has always written it.
        debugLog(QStringLiteral("MQTT lient auto reconnection completed"));
        call(m_callbacks.autoReconnected);
    });
    connect(client, &MqttClient::subscribed, this,
        [](const QString& topic) { debugLog(QStringLiteral("Subscription confirmed for topic ") + topic); });
    // Must precede run(), which treats a client other than m_client as replaced and would drop its
    // failure silently. The discarded task keeps running by itself.
    replace(client);
    (void)run(client, settings.userName, settings.password);
}

// Takes its arguments by value because the coroutine outlives the caller's settings, and the
// client as a QPointer because it may be deleted during the wait.
QCoro::Task<> DeviceMqttConnection::run(QPointer<MqttClient> client, QString userName, QString password)
{
    QString failure;
    try {
        auto connecting = client->connectToBroker(userName, password);
        co_await connecting;
        co_return;
    } catch (const MqttConnectError& e) {
        failure = QStringLiteral("Client exception - ") + e.text();
    } catch (const MqttSocketError& e) {
        failure = QStringLiteral("Socket exception - ") + e.text();
    } catch (const MqttError& e) {
        failure = QStringLiteral("Client exception - ") + e.text();
    }
    // A client that was replaced meanwhile is already disconnected and says nothing more.
    if (!client || client != m_client)
        co_return;
    debugLog(failure);
    // Leaves the failed client disconnected but still current.
    client->disconnectFromBroker();
    // Checked again, as the disconnect can run handlers that replace or delete the client.
    if (client && client == m_client && m_connectFailed)
        m_connectFailed(client->connectionStatusText());
}

void DeviceMqttConnection::disconnectFromBroker()
{
    // The client stays current and is let go only by the next replace().
    if (m_client)
        m_client->disconnectFromBroker();
}

bool DeviceMqttConnection::publish(const QString& deviceId, const QByteArray& text)
{
    // Comes before the connection check, so a bad id gives false even where a good one would
    // throw.
    if (!mqtt_device_command::isDeviceId(deviceId)) {
        debugLog(QStringLiteral("mqtt command not sent, the device id is not digits: ") + deviceId);
        return false;
    }
    // Only a missing client throws here; an existing one gets the publish call whatever its state.
    if (!m_client)
        throw MqttNotConnectedError(QStringLiteral("not connected to the broker"));
    m_client->publish(mqtt_device_command::topic(deviceId), text);
    return true;
}
