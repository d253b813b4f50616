#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class MqttClient;

// Where a device page's MQTT connection goes, and how it says so in the log.
struct DeviceMqttSettings {
    QString host;
    qint64 port = 0;
    QString clientId;
    QString userName; // with the password, sent only when both are set
    QString password;
    QString connectLog; // written before connecting; none when empty
};

// What the connection's callbacks hand to the page's bloc, besides their fixed log lines.
struct DeviceMqttCallbacks {
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void()> autoReconnect;
    std::function<void()> autoReconnected;

    // The four callbacks as the states of a bloc's MQTT-state stream: 1 connected, 0
    // disconnected, 2 reconnecting by itself, 3 reconnected.
    static DeviceMqttCallbacks states(std::function<void(int)> push);
};

// The MQTT link of a device page to the broker its device uses: one current client, MQTT 3.1
// (whatever the process-wide default has become), clean session, keep-alive 20 s, automatic
// reconnection. A connect while the current client is up or still connecting starts nothing;
// a client that is replaced is disconnected and no longer reaches the callbacks. A failed
// connect is only logged ("Client exception - " or "Socket exception - ") and its client
// disconnected, so the next connect tries again.
class DeviceMqttConnection : public QObject {
    Q_OBJECT
public:
    explicit DeviceMqttConnection(DeviceMqttCallbacks callbacks, QObject* parent = nullptr);
    ~DeviceMqttConnection() override;

    // A host and a port in 1-65535.
    static bool namesBroker(const QString& host, qint64 port);
    // A page's connect rule for each identity record it draws: a record that names a broker
    // while the page's last MQTT state is 0 becomes the process-wide broker
    // (GlobalVariable::mqttBrokerHost, mqttBrokerPort), and the page should connect.
    static bool takeBroker(const QString& host, qint64 port, int mqttState);

    // Starts a connection unless one is up or under way, or the settings name no broker.
    void connectToBroker(const DeviceMqttSettings& settings);
    // Disconnects the current client, if any.
    void disconnectFromBroker();
    // Whether the current client is up or connecting.
    bool busy() const;
    // Called after a failed connect of the current client was logged and the client
    // disconnected, with the client's connection status text.
    void setConnectFailed(std::function<void(const QString& status)> failed)
    {
        m_connectFailed = std::move(failed);
    }

    // Publishes a device command on "h2/d/" + id at QoS 1. An id that is not digits is refused
    // with a log line and gives false. Throws MqttNotConnectedError without a connection.
    bool publish(const QString& deviceId, const QByteArray& text);

private:
    QCoro::Task<> run(QPointer<MqttClient> client, QString userName, QString password);
    void replace(MqttClient* client);

    DeviceMqttCallbacks m_callbacks;
    std::function<void(const QString&)> m_connectFailed;
    QPointer<MqttClient> m_client;
};
