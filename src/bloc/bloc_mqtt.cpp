#include "bloc/bloc_mqtt.h"

#include "bloc/mqtt_profile_password.h"
#include "entity/json/json_model.h"
#include "entity/mqtt_message_record.h"
#include "platform/debug_log.h"
#include "platform/log_secrets.h"
#include "platform/store.h"
#include "utils/global_variable.h"

#include <QDateTime>
#include <QGlobalStatic>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

QString trustedCaFileForTesting;

// The worker that makes large records: one thread for the process, so every record comes back in
// the order it was handed over, and a global static so it is joined at exit. A pool of the bloc's
// own would wait in its destructor for every build queued, holding the window for seconds when the
// page is left behind payloads nobody sees again.
class RecordBuilder : public QThreadPool {
public:
    RecordBuilder() { setMaxThreadCount(1); }
};
Q_GLOBAL_STATIC(RecordBuilder, recordBuilder)

// The bloc of the latest visit, the only one that stores. The router deletes a page that was left
// after its fade-out, so its bloc lives on (a flush pending, messages still arriving, records
// coming back from the worker) after the next visit's bloc has emptied the box.
const BlocMqtt* latestVisit = nullptr;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The record of one received message, logged as it is made.
QString buildRecord(const QString& topic, const QByteArray& payload, qint64 time)
{
    QString record = mqtt_message_record::fromPayload(topic, payload, time);
    debugLog(QStringLiteral("MQTT MESSAGE ") + record);
    return record;
}

} // namespace

// What the bloc shares with the records being made for it. A build starts, and posts its record
// back, only while `bloc` is set; leaving the page, and at the latest the destructor, clears it
// under the same lock, so a build never touches a bloc that is gone, and a record posted before
// then goes with the bloc's events.
struct BlocMqtt::Builds {
    QMutex mutex;
    BlocMqtt* bloc = nullptr;
};

BlocMqtt::BlocMqtt()
    : m_builds(std::make_shared<Builds>())
{
    m_builds->bloc = this;
    latestVisit = this;
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &QTimer::timeout, this, &BlocMqtt::flushReceived);
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    // As precise as the "Connect" it follows: a second means a second.
    m_connectTimer->setTimerType(Qt::PreciseTimer);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (std::optional<WaitingConnect> waiting = std::exchange(m_waitingConnect, std::nullopt))
            connectMqtt(std::move(waiting->profile), std::move(waiting->topics));
    });
    // Until the first connect: a client that has no callbacks and never connects.
    m_mqttClient = new MqttClient(QString(), 1883, QString(), this);

    debugLog(QStringLiteral("Run blocmqtt"));
    try {
        messageBox()->clear();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("cannot empty the received messages: ") + QString::fromUtf8(error.what()));
    }
    // A profile left marked connected by an earlier visit or run is shown disconnected.
    const QStringList values = brokerBox()->values();
    for (const QString& value : values) {
        std::optional<MqttClientInfo> profile = decodeProfile(value);
        if (!profile)
            continue;
        debugLog(profile->Name + QStringLiteral(" - ") + boolText(profile->State));
        if (profile->State) {
            profile->State = false;
            try {
                storeProfile(*profile);
            } catch (const std::exception&) {
                // Logged; nothing listens to the bloc yet. The next visit tries again.
            }
        }
    }
    handDownPasswords();
    connect(brokerBox(), &Box::changed, this, &BlocMqtt::handDownPasswords);
}

BlocMqtt::~BlocMqtt()
{
    stopBuilds();
    if (latestVisit == this)
        latestVisit = nullptr;
}

void BlocMqtt::stopBuilds()
{
    QMutexLocker lock(&m_builds->mutex);
    m_builds->bloc = nullptr;
}

// The route has left the page, which lives on while it fades out: from now on nothing it
// receives becomes a record, the records still to be made never are, a connect still waiting
// out its delay never starts, and the connection ends now rather than after the fade.
void BlocMqtt::left()
{
    stopBuilds();
    disConnectMqtt();
}

void BlocMqtt::dispose() { }

Box* BlocMqtt::brokerBox()
{
    return GlobalVariable::boxMqttBroker();
}

Box* BlocMqtt::messageBox()
{
    return GlobalVariable::boxMqttSubs();
}

void BlocMqtt::setTrustedCaFileForTesting(const QString& path)
{
    trustedCaFileForTesting = path;
}

std::optional<MqttClientInfo> BlocMqtt::decodeProfile(const QString& text) const
{
    MqttClientInfo profile;
    try {
        profile = MqttClientInfo::fromJson(decodeJsonObject(text.toUtf8()));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("broker profile skipped: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (std::optional<QString> password
        = mqtt_profile_password::unprotect(profile.Password, profile.ClientId)) {
        profile.Password = *password;
    } else {
        // Said once per stored text: the broker list decodes every profile at each box change.
        static QSet<QString> reported;
        const QString seen = profile.ClientId + QLatin1Char(' ') + profile.Password;
        if (!reported.contains(seen)) {
            reported.insert(seen);
            debugLog(QStringLiteral("the password of broker profile ") + profile.Name
                + QStringLiteral(" cannot be opened; it reads as empty and stays stored as it is"));
        }
        profile.Password.clear();
    }
    return profile;
}

QList<MqttClientInfo> BlocMqtt::storedProfiles() const
{
    QList<MqttClientInfo> profiles;
    const QStringList values = brokerBox()->values();
    for (const QString& value : values)
        if (std::optional<MqttClientInfo> profile = decodeProfile(value))
            profiles.append(*profile);
    return profiles;
}

void BlocMqtt::handDownPasswords() const
{
    log_secrets::Secrets passwords;
    const QList<MqttClientInfo> profiles = storedProfiles();
    for (const MqttClientInfo& profile : profiles)
        passwords.values.append(profile.Password);
    log_secrets::hold(log_secrets::Holder::MqttProfiles, passwords);
}

bool BlocMqtt::passwordUnopened(const QString& clientId) const
{
    return mqtt_profile_password::unopenedPassword(brokerBox()->get(clientId), clientId).has_value();
}

std::optional<MqttClientInfo> BlocMqtt::storedProfile(const QString& clientId) const
{
    const std::optional<QString> value = brokerBox()->get(clientId);
    if (!value)
        return std::nullopt;
    return decodeProfile(*value);
}

void BlocMqtt::storeProfile(const MqttClientInfo& profile)
{
    MqttClientInfo stored = profile;
    try {
        Box* box = brokerBox();
        const std::optional<QString> before = box->get(stored.ClientId);
        // A password that cannot be opened reads as empty; until a new one is typed, every rewrite
        // keeps the sealed text as it is, for the day its key comes back.
        const std::optional<QString> unopened = profile.Password.isEmpty()
            ? mqtt_profile_password::unopenedPassword(before, profile.ClientId)
            : std::nullopt;
        if (unopened) {
            stored.Password = *unopened;
        } else if (std::optional<QString> secret
            = mqtt_profile_password::protect(profile.Password, profile.ClientId)) {
            stored.Password = *secret;
        } else {
            debugLog(QStringLiteral("the password of broker profile ") + profile.Name
                + QStringLiteral(" cannot be protected; it is not stored"));
            stored.Password.clear();
        }
        // A plain password replaced leaves the file at once (mqtt_profile_password::keepPlainPasswordsOut).
        box->put(stored.ClientId, jsonText(stored.toJson()));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("cannot store broker profile ") + profile.Name + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
        throw;
    }
}

void BlocMqtt::removeProfile(const QString& clientId)
{
    try {
        brokerBox()->remove(clientId);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("cannot remove broker profile: ") + QString::fromUtf8(error.what()));
        throw;
    }
}

QString BlocMqtt::failedWrite(const std::exception& error)
{
    return QStringLiteral("fail ") + QString::fromUtf8(error.what());
}

std::optional<QString> BlocMqtt::storeFlag(const MqttClientInfo& profile)
{
    const QPair<QString, bool> flag { profile.ClientId, profile.State };
    try {
        storeProfile(profile);
    } catch (const std::exception& error) {
        if (std::exchange(m_flagFailureTold, flag) == flag)
            return std::nullopt;
        return failedWrite(error);
    }
    m_flagFailureTold.reset();
    return std::nullopt;
}

void BlocMqtt::replaceClient(MqttClient* client)
{
    if (MqttClient* old = m_mqttClient.data()) {
        old->disconnect(this);
        old->deleteLater(); // a connect still waiting on it resumes without touching it
    }
    m_mqttClient = client;
}

void BlocMqtt::connectMqttLater(MqttClientInfo profile, QStringList topics, int delayMs)
{
    if (hasLeft())
        return;
    m_waitingConnect = WaitingConnect { std::move(profile), std::move(topics) };
    m_connectTimer->start(delayMs);
}

void BlocMqtt::cancelWaitingConnect()
{
    m_connectTimer->stop();
    m_waitingConnect.reset();
}

bool BlocMqtt::isConnectedTo(const QString& clientId) const
{
    return m_mqttClient && m_mqttClient->isConnected() && m_mqttClient->clientId() == clientId;
}

QCoro::Task<> BlocMqtt::connectMqtt(MqttClientInfo profile, QStringList topics)
{
    OwnerGuard<BlocMqtt> self(this);
    if (!self)
        co_return; // the page has left: nothing connects for it
    // The connect chosen last wins: one still waiting out its delay never starts.
    cancelWaitingConnect();
    // A client still trying is ended too, so no earlier attempt can come up behind the new one.
    if (m_mqttClient && m_mqttClient->state() != MqttConnectionState::Disconnected)
        disConnectMqtt();

    const bool portValid = profile.Port >= 1 && profile.Port <= 65535;
    auto* client = new MqttClient(
        profile.Host, portValid ? quint16(profile.Port) : quint16(0), profile.ClientId, this);
    replaceClient(client);
    client->setSecure(profile.SSLTLS);
    if (!trustedCaFileForTesting.isEmpty())
        client->setTrustedCaFile(trustedCaFileForTesting);
    client->setProtocolVersion(MqttProtocolVersion::V311);
    client->setKeepAlivePeriod(20);
    client->setCleanSession(true);
    client->setAutoReconnect(false);
    client->setConnectTries(3, 5000);
    connect(client, &MqttClient::connected, this, &BlocMqtt::onConnected);
    connect(client, &MqttClient::disconnected, this, &BlocMqtt::onDisconnected);
    connect(client, &MqttClient::subscribed, this, &BlocMqtt::onSubscribed);
    QPointer<MqttClient> guard(client);

    const bool credentials = !profile.Username.isEmpty() && !profile.Password.isEmpty();
    bool failed = false;
    if (!portValid) {
        debugLog(QStringLiteral("Socket exception - port %1 is not a port number").arg(profile.Port));
        failed = true;
    } else {
        try {
            // Named locals only around co_await: GCC 12 destroys temporaries inside it twice.
            const QString userName = credentials ? profile.Username : QString();
            const QString password = credentials ? profile.Password : QString();
            QCoro::Task<void> connecting = client->connectToBroker(userName, password);
            co_await std::move(connecting);
        } catch (const MqttConnectError& error) {
            debugLog(QStringLiteral("Client exception - ") + error.text());
            failed = true;
        } catch (const MqttSocketError& error) {
            debugLog(QStringLiteral("Socket exception - ") + error.text());
            failed = true;
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("MQTT connect failed - ") + QString::fromUtf8(error.what()));
            failed = true;
        }
    }
    // The page may have gone, or another connect replaced this client, while it was trying.
    if (!self || !guard || self->m_mqttClient != guard)
        co_return;
    if (failed)
        client->disconnectFromBroker();
    if (!self || !guard)
        co_return;

    if (client->isConnected()) {
        connect(client, &MqttClient::messageReceived, this, &BlocMqtt::onMessage);
        for (const QString& topic : topics) {
            try {
                client->subscribe(topic, 1);
            } catch (const std::exception& error) {
                debugLog(QStringLiteral("subscribe ") + topic + QStringLiteral(" failed - ")
                    + QString::fromUtf8(error.what()));
                break;
            }
        }
    } else {
        debugLog(QStringLiteral("client connection failed - disconnecting, status is ")
            + client->connectionStatusText());
        client->disconnectFromBroker();
    }
}

void BlocMqtt::disConnectMqtt()
{
    // Whatever asks for it (disconnect, edit, delete, the dialog before its own connect) chose
    // after the connect still waiting, which never starts.
    cancelWaitingConnect();
    m_receivedCount = 0;
    MqttClient* client = m_mqttClient.data();
    if (!client)
        return;
    std::optional<QString> failure;
    // The placeholder has no profile behind it.
    if (client->state() != MqttConnectionState::Disconnected || !client->clientId().isEmpty()
        || !client->host().isEmpty()) {
        if (std::optional<MqttClientInfo> profile = storedProfile(client->clientId())) {
            profile->State = false;
            failure = storeFlag(*profile);
            if (!hasLeft())
                sinkMqttClientInfo(profile);
        }
    }
    client->disconnectFromBroker();
    // After the "Disconnected" of the client's callback, so the failure is what stays on screen.
    if (failure && !hasLeft())
        sinkMessage(*failure);
}

std::optional<QString> BlocMqtt::markCurrentProfile(bool connected)
{
    m_receivedCount = 0;
    if (!m_mqttClient)
        return std::nullopt;
    std::optional<QString> failure;
    if (std::optional<MqttClientInfo> profile = storedProfile(m_mqttClient->clientId())) {
        profile->State = connected;
        failure = storeFlag(*profile);
        sinkMqttClientInfo(profile);
    }
    return failure;
}

// Leaving has stored the flag false already and no longer tells anything: a callback of a
// client ended by leaving does nothing.
void BlocMqtt::onConnected()
{
    if (hasLeft())
        return;
    const std::optional<QString> failure = markCurrentProfile(true);
    sinkMqttStatus(true);
    sinkMessage(QStringLiteral("Connected"));
    if (failure)
        sinkMessage(*failure); // after the callback's toast, so it is the one left showing
}

void BlocMqtt::onDisconnected()
{
    if (hasLeft())
        return;
    const std::optional<QString> failure = markCurrentProfile(false);
    sinkMqttStatus(false);
    sinkMessage(QStringLiteral("Disconnected"));
    if (failure)
        sinkMessage(*failure);
}

void BlocMqtt::onSubscribed(const QString& topic)
{
    debugLog(QStringLiteral("Subscription confirmed for topic ") + topic);
}

void BlocMqtt::doSubscribe(QStringList topics, const QString& topic, int qos)
{
    // Refuses without a connection; sends nothing for a level outside 0 to 2, a topic MQTT
    // refuses or one subscribed already.
    m_mqttClient->subscribe(topic, qos);
    if (!topics.contains(topic))
        topics.append(topic);
    sinkSubscriptions(topics);
}

void BlocMqtt::doPublish(const QString& topic, const QString& message)
{
    m_mqttClient->publishText(topic, message);
}

void BlocMqtt::onMessage(const MqttMessage& message)
{
    if (hasLeft())
        return;
    const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    // Keys stay distinct and in arrival order when several messages share a millisecond; the
    // record keeps the real arrival time.
    const qint64 key = std::max(now, m_lastKey + 1);
    m_lastKey = key;
    ++m_receivedCount;
    sinkReceivedCount(m_receivedCount);
    if (m_building == 0 && message.payload.size() < buildAwayBytes) {
        received(QString::number(key), buildRecord(message.topic, message.payload, now));
        return;
    }
    ++m_building;
    recordBuilder()->start([builds = m_builds, key, topic = message.topic, payload = message.payload, now] {
        {
            QMutexLocker lock(&builds->mutex);
            if (!builds->bloc)
                return; // queued when the page went: never made
        }
        QString record = buildRecord(topic, payload, now);
        QMutexLocker lock(&builds->mutex);
        if (!builds->bloc)
            return; // the page went while it was made: thrown away
        QMetaObject::invokeMethod(
            builds->bloc,
            [bloc = builds->bloc, key, record = std::move(record)] {
                --bloc->m_building;
                bloc->received(QString::number(key), record);
            },
            Qt::QueuedConnection);
    });
}

void BlocMqtt::received(const QString& key, const QString& record)
{
    m_pending.append({ key, record });
    if (m_flushTimer->isActive())
        return;
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : storeBatchMs;
    if (since >= storeBatchMs)
        flushReceived();
    else
        m_flushTimer->start(int(storeBatchMs - since));
}

void BlocMqtt::flushReceived()
{
    m_flushTimer->stop();
    if (m_pending.isEmpty())
        return;
    const QList<QPair<QString, QString>> batch = std::exchange(m_pending, {});
    if (latestVisit != this)
        return; // a page fading out, after the next visit emptied the box
    m_sinceFlush.restart();
    try {
        messageBox()->putAll(batch);
        m_recordsFailing = false;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("cannot store %1 received messages: ").arg(batch.size())
            + QString::fromUtf8(error.what()));
        // Said once while the writes keep failing, not at every batch of a flood.
        if (!std::exchange(m_recordsFailing, true) && !hasLeft())
            sinkMessage(failedWrite(error));
    }
}
