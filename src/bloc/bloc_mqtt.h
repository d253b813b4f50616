#pragma once

#include "bloc/bloc_base.h"
#include "bloc/stream.h"
#include "entity/mqtt_client_info.h"
#include "platform/mqtt_client.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Box;
class QTimer;

// The MQTT test client's bloc: one connection at a time to the broker of a stored profile, its
// subscriptions and publishes, and every received message recorded in "hive-subscription".
// Profiles live in "hive-mqtt" under their client identifier, their password protected.
class BlocMqtt : public BlocBase {
    Q_OBJECT
public:
    BLOC_STREAM(QString, Message)
    BLOC_STREAM(bool, Bool)
    BLOC_STREAM(bool, MqttStatus)
    BLOC_STREAM(std::optional<MqttClientInfo>, MqttClientInfo)
    BLOC_STREAM(int, QosSelect)
    // The topic set in the order topics were added, each at most once.
    BLOC_STREAM(QStringList, Subscriptions)
    BLOC_STREAM(int, ReceivedCount)

public:
    // Received messages reach the box at most this often, several in one write.
    static constexpr int storeBatchMs = 100;
    // A payload from this size on is made into its record (decoded, checked for JSON, logged) on
    // a worker thread, so megabytes never hold up the window; the messages after it follow it
    // there until it is done, so records keep their arrival order. Leaving the page waits for none
    // of them: those not started are dropped, and what the one under way makes is thrown away.
    static constexpr qsizetype buildAwayBytes = 64 * 1024;

    BlocMqtt();
    ~BlocMqtt() override;

    // Ends the attempt on a connection error, a network error or settings the client refuses;
    // none of them leaves the task.
    QCoro::Task<> connectMqtt(MqttClientInfo profile, QStringList topics);
    // connectMqtt `delayMs` from now, unless something else is chosen first. One connect waits at
    // most, the last asked for: a later one replaces it, and connectMqtt, disConnectMqtt (the page's
    // disconnect, edit and delete all call it) and leaving the page cancel it. A connect asked for
    // after leaving does nothing.
    void connectMqttLater(MqttClientInfo profile, QStringList topics, int delayMs);
    void disConnectMqtt();
    // Whether the connection up now is that profile's. The page draws this, not the stored flag,
    // which a write the disk refused leaves as it was.
    bool isConnectedTo(const QString& clientId) const;
    // Throws MqttNotConnectedError without a connection; the set is then unchanged.
    void doSubscribe(QStringList topics, const QString& topic, int qos);
    // Throws the client's MqttError without a connection or for a topic it refuses.
    void doPublish(const QString& topic, const QString& message);

    void onConnected();
    void onDisconnected();
    void onSubscribed(const QString& topic);
    void onMessage(const MqttMessage& message);

    // Does nothing: the page disconnects when it goes, and the streams stay open.
    void dispose() override;

    // The profiles of "hive-mqtt" in key order, passwords opened. A value that does not decode
    // is logged and skipped.
    QList<MqttClientInfo> storedProfiles() const;
    std::optional<MqttClientInfo> storedProfile(const QString& clientId) const;
    // Writes the profile whole under its client identifier, its password protected. An empty
    // password over a stored one that cannot be opened keeps the stored text. Throws StoreError
    // when the box cannot write it (logged); the box then holds what it held.
    void storeProfile(const MqttClientInfo& profile);
    // Whether the profile stored under that identifier holds a password that cannot be opened
    // (it reads as empty until a new one is typed).
    bool passwordUnopened(const QString& clientId) const;
    // Throws StoreError when the box cannot write the removal (logged); the profile stays.
    void removeProfile(const QString& clientId);
    // What a write the box refused shows, as the settings dialog shows its own: "fail " and the
    // store's error.
    static QString failedWrite(const std::exception& error);

    MqttClient* mqttClient() const { return m_mqttClient; }
    int receivedCount() const { return m_receivedCount; }

    // Tests: the clock behind arrival times, and the CA the next clients trust for TLS.
    void setClockForTesting(std::function<qint64()> clock) { m_clock = std::move(clock); }
    static void setTrustedCaFileForTesting(const QString& path);
    // Writes the received messages not stored yet. Only the bloc of the latest visit stores: an
    // older one, still alive while its page fades out, drops what it would write.
    void flushReceived();

protected:
    // Cancels the connect still waiting and ends the current connection, its flag stored false;
    // from then on the callbacks store and tell nothing.
    void left() override;

private:
    struct Builds;

    static Box* brokerBox();
    static Box* messageBox();
    std::optional<MqttClientInfo> decodeProfile(const QString& text) const;
    // The log masks the passwords of every stored profile by value, as they stand now.
    void handDownPasswords() const;
    // Both return the failure to tell ("fail " and the store's error) when the flag is not stored.
    std::optional<QString> markCurrentProfile(bool connected);
    // A flag the bloc rewrites of its own; its failure is shown as a dialog's is, once: the same
    // flag failing again (a disconnect writes it, then the callback it runs) is not told twice.
    std::optional<QString> storeFlag(const MqttClientInfo& profile);
    void cancelWaitingConnect();
    void stopBuilds();
    void replaceClient(MqttClient* client);
    void received(const QString& key, const QString& record);

    QPointer<MqttClient> m_mqttClient;
    int m_receivedCount = 0;
    qint64 m_lastKey = 0;
    std::function<qint64()> m_clock;
    QList<QPair<QString, QString>> m_pending;
    QTimer* m_flushTimer = nullptr;
    // The connect of connectMqttLater still waiting out its delay, and its timer.
    struct WaitingConnect {
        MqttClientInfo profile;
        QStringList topics;
    };
    std::optional<WaitingConnect> m_waitingConnect;
    QTimer* m_connectTimer = nullptr;
    // The flag whose failed write was told last; cleared by one that is stored.
    std::optional<QPair<QString, bool>> m_flagFailureTold;
    bool m_recordsFailing = false; // the last batch of received messages could not be stored
    QElapsedTimer m_sinceFlush;
    std::shared_ptr<Builds> m_builds; // shared with the records being made on the worker
    int m_building = 0; // records handed to the worker and not back yet
};
