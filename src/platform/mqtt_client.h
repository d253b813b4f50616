#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QSocketNotifier;
class QTimer;
struct mosquitto;

// Failures of the MQTT client. Callers tell the connect failures apart: a refused or unanswered
// CONNECT is an MqttConnectError, a socket that could not be opened (or broke, TLS included) an
// MqttSocketError. Publishing or subscribing without a connection raises MqttNotConnectedError.
class MqttError : public std::runtime_error {
public:
    explicit MqttError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};
class MqttConnectError : public MqttError {
    using MqttError::MqttError;
};
class MqttSocketError : public MqttError {
    using MqttError::MqttError;
};
class MqttNotConnectedError : public MqttError {
    using MqttError::MqttError;
};

enum class MqttProtocolVersion {
    V31, // protocol name "MQIsdp", level 3
    V311, // protocol name "MQTT", level 4
};

enum class MqttConnectionState { Disconnected, Connecting, Connected, Reconnecting };

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
    int qos = 0;
};

// An MQTT 3.1 / 3.1.1 client over libmosquitto, driven from the Qt event loop: socket notifiers for
// reading and writing and a 1 s timer for keep-alive. Only libmosquitto's connect call (name
// look-up and TCP connect, which block inside it) runs on a worker thread. Signals are emitted on
// the owning thread after the library call that caused them has returned, so a slot may
// disconnect or delete the client.
//
// Signals, as the callers turn them into states:
// - connected: the broker accepted a CONNECT (also after an automatic reconnection);
// - disconnected: each disconnectFromBroker() of a client that has tried to connect (after a
//   failed connect too), and a dropped connection when automatic reconnection is off;
// - autoReconnectStarted, connected, autoReconnected: a dropped connection re-established by the
//   client itself (tries after 1 s, then doubling delays up to 30 s, until it works or
//   disconnectFromBroker() is called). Subscriptions are not renewed: the session was clean.
// - subscribed(topic): the broker acknowledged a subscription.
class MqttClient : public QObject {
    Q_OBJECT
public:
    MqttClient(const QString& host, quint16 port, const QString& clientId, QObject* parent = nullptr);
    ~MqttClient() override;

    // The level new clients start with; MQTT 3.1 until changed.
    static void setDefaultProtocolVersion(MqttProtocolVersion version);
    static MqttProtocolVersion defaultProtocolVersion();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString clientId() const { return m_clientId; }

    void setProtocolVersion(MqttProtocolVersion version) { m_protocol = version; }
    MqttProtocolVersion protocolVersion() const { return m_protocol; }
    // 0 (none) or at least 5 s; libmosquitto refuses the rest at connect.
    void setKeepAlivePeriod(int seconds) { m_keepAlive = seconds; }
    void setCleanSession(bool clean) { m_cleanSession = clean; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    // TLS on the same port, the broker verified against the system's trusted certificates.
    void setSecure(bool on) { m_secure = on; }
    // Tests only: trust this CA file instead of the system store.
    void setTrustedCaFile(const QString& path) { m_caFile = path; }
    // How many CONNECT tries a connect makes and how long each waits for the acknowledgement.
    void setConnectTries(int tries, int ackTimeoutMs);
    // Delay before the first automatic reconnection try; it doubles up to a ceiling.
    void setReconnectBackoff(int firstDelayMs, int maxDelayMs);

    // Connects; user name and password go out only when both are non-empty. Completes when the
    // broker accepted (connected was emitted); throws MqttConnectError when no try was accepted,
    // MqttSocketError at once when the connection cannot be opened, MqttError for settings that
    // libmosquitto refuses. The task does not touch the
    // client after it resumes, so a client deleted meanwhile is safe.
    QCoro::Task<void> connectToBroker(const QString& userName = {}, const QString& password = {});
    // Ends the connection (a DISCONNECT when up), stops any reconnection and emits disconnected
    // when this client ever tried to connect.
    void disconnectFromBroker();

    MqttConnectionState state() const { return m_state; }
    bool isConnected() const { return m_state == MqttConnectionState::Connected; }
    QString connectionStatusText() const;

    // Sends a SUBSCRIBE at QoS 0 to 2 for a valid topic not subscribed yet on this connection;
    // returns whether one was sent. Throws MqttNotConnectedError without a connection.
    bool subscribe(const QString& topic, int qos);
    // Publishes at QoS 1, not retained; returns the message id. Throws MqttNotConnectedError
    // without a connection, MqttError for a topic that cannot be published to.
    int publish(const QString& topic, const QByteArray& payload);
    int publishText(const QString& topic, const QString& text) { return publish(topic, text.toUtf8()); }

    static bool isValidSubscribeTopic(const QString& topic);
    static bool isValidPublishTopic(const QString& topic);

signals:
    void connected();
    void disconnected();
    void autoReconnectStarted();
    void autoReconnected();
    void subscribed(const QString& topic);
    void subscribeRefused(const QString& topic);
    void messageReceived(const MqttMessage& message);

private:
    struct Handle;
    struct ConnectWait;
    enum class TryOutcome { Accepted, Refused, Unanswered, SocketFailed, Invalid, Cancelled };

    static QCoro::Task<void> waitForConnect(std::shared_ptr<ConnectWait> wait);
    std::shared_ptr<Handle> makeHandle(QString* error);
    void startTry();
    void onConnectCallFinished(int rc, int err);
    void finishTry(TryOutcome outcome, const QString& text);
    void scheduleReconnect();
    void connectionLost(const QString& reason);
    void attachSocket();
    void detachSocket();
    void syncNotifiers();
    void onHousekeeping();
    void pumpLoop(int (*step)(mosquitto*, int));
    void handleCallError(int rc, int err);

    // libmosquitto callbacks, on this thread from inside loop calls
    void onLibConnect(int rc);
    void onLibDisconnect(int rc);
    void onLibSubscribe(int mid, int grantedCount, const int* granted);
    void onLibMessage(const QString& topic, const QByteArray& payload, bool retain, int qos);

    QString m_host;
    quint16 m_port;
    QString m_clientId;
    MqttProtocolVersion m_protocol;
    int m_keepAlive = 60;
    bool m_cleanSession = true;
    bool m_autoReconnect = false;
    bool m_secure = false;
    QString m_caFile;
    int m_tries = 3;
    int m_ackTimeoutMs = 5000;
    int m_firstBackoffMs = 1000;
    int m_maxBackoffMs = 30000;

    std::shared_ptr<Handle> m_handle;
    MqttConnectionState m_state = MqttConnectionState::Disconnected;
    bool m_everConnecting = false;
    bool m_reconnecting = false; // the current try is an automatic reconnection
    int m_tryNumber = 0;
    int m_backoffMs = 0;
    qint64 m_tryDeadline = 0;
    QString m_lastStatus;
    QString m_userName;
    QString m_password;
    QString m_refusal; // CONNACK refusal seen during the current try
    int m_lostRc = 0; // reason libmosquitto gave when it closed the socket
    std::vector<std::function<void()>> m_deferred; // what library callbacks left to do
    std::shared_ptr<ConnectWait> m_wait;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    int m_socket = -1;
    QTimer* m_housekeeping = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_ackTimer = nullptr;
    QHash<int, QString> m_pendingSubscriptions;
    QSet<QString> m_subscribedTopics;
};

Q_DECLARE_METATYPE(MqttMessage)
