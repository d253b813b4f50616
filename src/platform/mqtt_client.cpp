/*
 * Runs an MQTT connection on libmosquitto from the Qt event loop. Each try gets a new library
 * instance whose blocking connect call runs on a worker thread; after that, socket notifiers and a
 * one-second timer step the library through pumpLoop. The library's callbacks only record what
 * happened, and pumpLoop acts on it once the call has returned. The result of a try goes to
 * finishTry, which accepts it, tries again, plans a reconnect or gives the outcome to the waiting
 * coroutine. Replacing or dropping the current handle is what makes late results of an older try
 * count for nothing.
 */
#include "platform/mqtt_client.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

namespace {

// The constructor copies this, so a change reaches only the clients made after it.
std::atomic<MqttProtocolVersion> processDefaultProtocol { MqttProtocolVersion::V31 };

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mosquitto_lib_init();
        // OpenSSL writes to the socket with plain send(); a broker that has gone must give an
        // error, not a SIGPIPE that ends the tool.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// `err` is the errno saved right after the failing call. It counts only for MOSQ_ERR_ERRNO; every
// other code has a text of its own in the library.
QString libErrorText(int rc, int err)
{
    if (rc == MOSQ_ERR_ERRNO)
        return errnoText(err);
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

// One libmosquitto instance. A connect call may still hold it on a worker thread when the client
// goes, so it is shared, and the callbacks find their client through `owner`.
struct MqttClient::Handle {
    mosquitto* mosq = nullptr;
    std::atomic<MqttClient*> owner { nullptr };
    // Runs when the last share goes, be it the client's or the worker's, so a connect call still
    // running keeps its instance. The pointer is null when the library could not create one.
    ~Handle()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }
};

// The state a waiting connectToBroker shares with the client; resumed from the event loop, never
// from inside a libmosquitto call.
struct MqttClient::ConnectWait {
    bool done = false;
    TryOutcome outcome = TryOutcome::Cancelled;
    QString text;
    std::coroutine_handle<> waiter;

    // Only the first outcome counts; later ones are dropped.
    void complete(TryOutcome o, const QString& t)
    {
        if (done)
            return;
        done = true;
        outcome = o;
        text = t;
        // Nobody waits yet when a try fails inside startTry, for example because TLS could not be
        // set up. The coroutine then finds `done` set and goes on without suspending.
        if (!waiter)
            return;
        // Posted to the application object, not to the client, which may be deleted before the
        // event loop gets there. Emptying `waiter` keeps the handle from being resumed twice.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h = std::exchange(waiter, {})] { h.resume(); },
            Qt::QueuedConnection);
    }
};

namespace {

// Holds no ownership: the coroutine's own `wait` keeps the state alive. GCC 12 destroys a
// temporary inside a co_await expression twice, which once released a shared_ptr member twice
// and freed the state under the resumed coroutine; the awaiter is a named local for that reason.
struct WaitAwaiter {
    bool* done;
    std::coroutine_handle<>* slot;
    bool await_ready() const noexcept { return *done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { *slot = h; }
    void await_resume() const noexcept { }
};

} // namespace

MqttClient::MqttClient(const QString& host, quint16 port, const QString& clientId, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
    , m_clientId(clientId)
    , m_protocol(processDefaultProtocol.load())
{
    initLibraryOnce();
    qRegisterMetaType<MqttMessage>();
    m_housekeeping = new QTimer(this);
    m_housekeeping->setInterval(1000);
    connect(m_housekeeping, &QTimer::timeout, this, &MqttClient::onHousekeeping);
    // Bounds the whole try, from the name look-up to the broker's acknowledgement, not just the
    // wait after the socket is open.
    m_ackTimer = new QTimer(this);
    m_ackTimer->setSingleShot(true);
    connect(m_ackTimer, &QTimer::timeout, this, [this] {
        if (m_state == MqttConnectionState::Connecting || m_state == MqttConnectionState::Reconnecting)
            finishTry(TryOutcome::Unanswered, QStringLiteral("no acknowledgement from the broker in time"));
    });
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        m_tryNumber = 0;
        startTry();
    });
}

MqttClient::~MqttClient()
{
    detachSocket();
    // A connect call may outlive the client on its worker; without an owner the callbacks of its
    // instance do nothing.
    if (m_handle)
        m_handle->owner.store(nullptr);
    // Without this the coroutine waiting in connectToBroker would never be resumed.
    if (m_wait)
        m_wait->complete(TryOutcome::Cancelled, QStringLiteral("client deleted"));
}

void MqttClient::setDefaultProtocolVersion(MqttProtocolVersion version)
{
    processDefaultProtocol.store(version);
}

MqttProtocolVersion MqttClient::defaultProtocolVersion()
{
    return processDefaultProtocol.load();
}

void MqttClient::setConnectTries(int tries, int ackTimeoutMs)
{
    // At least one try is made and a zero time-out cannot occur: 0 tries becomes 1.
    m_tries = qMax(1, tries);
    m_ackTimeoutMs = qMax(1, ackTimeoutMs);
}

void MqttClient::setReconnectBackoff(int firstDelayMs, int maxDelayMs)
{
    m_firstBackoffMs = qMax(1, firstDelayMs);
    // The upper limit never lies below the first delay: 5000 and 1000 give 5000 for both.
    m_maxBackoffMs = qMax(m_firstBackoffMs, maxDelayMs);
}

bool MqttClient::isValidSubscribeTopic(const QString& topic)
{
    return !topic.isEmpty() && mosquitto_sub_topic_check(topic.toUtf8().constData()) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::isValidPublishTopic(const QString& topic)
{
    // The wildcards "+" and "#" are refused here, though a subscription may use them.
    return !topic.isEmpty() && mosquitto_pub_topic_check(topic.toUtf8().constData()) == MOSQ_ERR_SUCCESS;
}

QString MqttClient::connectionStatusText() const
{
    QString state;
    switch (m_state) {
    case MqttConnectionState::Disconnected:
        state = QStringLiteral("disconnected");
        break;
    case MqttConnectionState::Connecting:
        state = QStringLiteral("connecting");
        break;
    case MqttConnectionState::Connected:
        state = QStringLiteral("connected");
        break;
    case MqttConnectionState::Reconnecting:
        state = QStringLiteral("reconnecting");
        break;
    }
    if (m_lastStatus.isEmpty())
        return state;
    // For example "reconnecting (no acknowledgement from the broker in time)".
    return state + QStringLiteral(" (") + m_lastStatus + QLatin1Char(')');
}

// Not a coroutine itself: a wrong state throws at the call, and the first try has begun before the
// caller awaits the returned task.
QCoro::Task<void> MqttClient::connectToBroker(const QString& userName, const QString& password)
{
    if (m_state != MqttConnectionState::Disconnected)
        throw MqttError(QStringLiteral("a connection is already up or being made"));
    m_reconnectTimer->stop();
    // Until this is set, disconnectFromBroker does nothing and emits nothing.
    m_everConnecting = true;
    m_userName = userName;
    m_password = password;
    m_reconnecting = false;
    m_tryNumber = 0;
    m_lastStatus.clear();
    m_state = MqttConnectionState::Connecting;
    auto wait = std::make_shared<ConnectWait>();
    // Shared by the client, which completes it, and the coroutine, which reads it. It must be in
    // place before startTry, which can fail at once.
    m_wait = wait;
    startTry();
    return waitForConnect(std::move(wait));
}

// Taken by value, so the coroutine's frame holds its own share and the awaiter's pointers into the
// state stay valid even when the client is gone.
QCoro::Task<void> MqttClient::waitForConnect(std::shared_ptr<ConnectWait> wait)
{
    WaitAwaiter awaiter { &wait->done, &wait->waiter };
    co_await awaiter;
    // The client may be gone by now: only the shared state is read.
    switch (wait->outcome) {
    case TryOutcome::Accepted:
        co_return;
    case TryOutcome::SocketFailed:
        throw MqttSocketError(wait->text);
    case TryOutcome::Invalid:
        throw MqttError(wait->text);
    case TryOutcome::Refused:
    case TryOutcome::Unanswered:
    case TryOutcome::Cancelled:
        // These three share one exception type; only the text tells them apart.
        throw MqttConnectError(wait->text);
    }
}

// Gives an instance set up but not yet connected, or null with the reason in `error`.
std::shared_ptr<MqttClient::Handle> MqttClient::makeHandle(QString* error)
{
    auto handle = std::make_shared<Handle>();
    handle->owner.store(this);
    // The callbacks get the handle, not the client, as their user data: its owner can be cleared
    // when the client lets go of the instance.
    mosquitto* mosq = mosquitto_new(m_clientId.toUtf8().constData(), m_cleanSession, handle.get());
    if (!mosq) {
        *error = QStringLiteral("cannot create the MQTT client: ") + errnoText(errno);
        return {};
    }
    handle->mosq = mosq;
    // The library's network loop has no thread here; pumpLoop steps it.
    mosquitto_threaded_set(mosq, false);
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION,
        m_protocol == MqttProtocolVersion::V311 ? MQTT_PROTOCOL_V311 : MQTT_PROTOCOL_V31);
    // Both must be set: a user name with an empty password is not sent at all.
    if (!m_userName.isEmpty() && !m_password.isEmpty())
        mosquitto_username_pw_set(mosq, m_userName.toUtf8().constData(), m_password.toUtf8().constData());
    if (m_secure) {
        // Without a CA file the system's own certificates are used to check the broker.
        const int rc = m_caFile.isEmpty()
            ? mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
            : mosquitto_tls_set(mosq, m_caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
        // Never fall back to plain TCP when TLS was asked for.
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("TLS could not be set up: ") + libErrorText(rc, errno);
            // Dropping the handle here also destroys the instance it already holds.
            return {};
        }
    }

    mosquitto_connect_callback_set(mosq, [](mosquitto*, void* userdata, int rc) {
        if (auto* self = static_cast<Handle*>(userdata)->owner.load())
            self->onLibConnect(rc);
    });
    mosquitto_disconnect_callback_set(mosq, [](mosquitto*, void* userdata, int rc) {
        if (auto* self = static_cast<Handle*>(userdata)->owner.load())
            self->onLibDisconnect(rc);
    });
    mosquitto_subscribe_callback_set(
        mosq, [](mosquitto*, void* userdata, int mid, int count, const int* granted) {
            if (auto* self = static_cast<Handle*>(userdata)->owner.load())
                self->onLibSubscribe(mid, count, granted);
        });
    // Topic and payload belong to the library and are freed after the callback, so both are copied
    // into Qt types here.
    mosquitto_message_callback_set(mosq, [](mosquitto*, void* userdata, const mosquitto_message* message) {
        if (auto* self = static_cast<Handle*>(userdata)->owner.load())
            self->onLibMessage(QString::fromUtf8(message->topic),
                QByteArray(static_cast<const char*>(message->payload), message->payloadlen), message->retain,
                message->qos);
    });
    return handle;
}

// One try: a fresh libmosquitto instance, its connect call on a worker thread (name look-up and
// the TCP connect block inside libmosquitto), then the socket driven from here.
void MqttClient::startTry()
{
    detachSocket();
    // Silences the previous try. Its instance is destroyed when the member is replaced, or later
    // if a worker still uses it.
    if (m_handle)
        m_handle->owner.store(nullptr);
    QString error;
    m_handle = makeHandle(&error);
    ++m_tryNumber;
    // What the last try recorded must not be taken for the result of this one.
    m_refusal.clear();
    m_lostRc = MOSQ_ERR_SUCCESS;
    if (!m_handle) {
        finishTry(TryOutcome::Invalid, error);
        return;
    }
    m_ackTimer->start(m_ackTimeoutMs);
    // The worker gets copies and its own share of the handle; it touches no member of the client,
    // which may be gone before the call returns.
    auto handle = m_handle;
    const QByteArray host = m_host.toUtf8();
    const int port = m_port;
    const int keepAlive = m_keepAlive;
    auto* watcher = new QFutureWatcher<std::pair<int, int>>(this);
    connect(
        watcher, &QFutureWatcher<std::pair<int, int>>::finished, this, [this, watcher, raw = handle.get()] {
            watcher->deleteLater();
            if (m_handle.get() != raw)
                return; // a newer try or a disconnect replaced it
            const auto [rc, err] = watcher->result();
            onConnectCallFinished(rc, err);
        });
    watcher->setFuture(QtConcurrent::run([handle, host, port, keepAlive] {
        const int rc = mosquitto_connect_async(handle->mosq, host.constData(), port, keepAlive);
        // errno belongs to the thread, so it has to be read on the worker, along with the result.
        return std::pair<int, int>(rc, errno);
    }));
}

void MqttClient::onConnectCallFinished(int rc, int err)
{
    // Wrong settings would fail the same way each time, so finishTry does not repeat this outcome
    // during a first connect.
    if (rc == MOSQ_ERR_INVAL) {
        finishTry(
            TryOutcome::Invalid, QStringLiteral("invalid connection settings: ") + libErrorText(rc, err));
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        finishTry(TryOutcome::SocketFailed, libErrorText(rc, err));
        return;
    }
    // Has to come before pumpLoop, which takes a socket other than m_socket for one the library
    // has closed.
    attachSocket();
    // The TLS handshake or the CONNECT may be waiting for the socket to become writable.
    pumpLoop(mosquitto_loop_write);
}

void MqttClient::finishTry(TryOutcome outcome, const QString& text)
{
    m_ackTimer->stop();
    if (outcome == TryOutcome::Accepted) {
        m_lastStatus.clear();
        m_backoffMs = 0;
        const bool wasReconnecting = m_reconnecting;
        m_reconnecting = false;
        m_state = MqttConnectionState::Connected;
        m_housekeeping->start();
        // The coroutine is resumed through the event loop, so the slots of connected() below run
        // before it goes on.
        if (m_wait)
            std::exchange(m_wait, {})->complete(TryOutcome::Accepted, {});
        // A slot of connected() may delete the client or disconnect it, so both are checked before
        // the second signal.
        QPointer<MqttClient> self(this);
        emit connected();
        if (self && wasReconnecting && m_state == MqttConnectionState::Connected)
            emit autoReconnected();
        return;
    }
    m_lastStatus = text;
    detachSocket();
    if (m_handle) {
        m_handle->owner.store(nullptr);
        m_handle.reset();
    }
    // After a lost connection any failure just leads to the next delay; there is no limit on the
    // number of tries.
    if (m_reconnecting) {
        scheduleReconnect();
        return;
    }
    // Only a refusal or a missing answer is worth another go in a first connect. With m_tries at
    // 3, tries 1 and 2 are followed by another and the third gives up.
    const bool retry
        = (outcome == TryOutcome::Refused || outcome == TryOutcome::Unanswered) && m_tryNumber < m_tries;
    if (retry) {
        startTry();
        return;
    }
    m_state = MqttConnectionState::Disconnected;
    m_housekeeping->stop();
    if (m_wait)
        std::exchange(m_wait, {})->complete(outcome, text);
}

void MqttClient::scheduleReconnect()
{
    m_state = MqttConnectionState::Reconnecting;
    m_housekeeping->stop();
    // The delay doubles up to its limit: from 1000 with a limit of 5000 it goes 1000, 2000, 4000,
    // 5000, 5000.
    m_backoffMs = m_backoffMs == 0 ? m_firstBackoffMs : qMin(m_backoffMs * 2, m_maxBackoffMs);
    m_reconnectTimer->start(m_backoffMs);
}

void MqttClient::connectionLost(const QString& reason)
{
    m_lastStatus = reason;
    // Topics are not subscribed again by themselves. Forgetting them lets the caller do so after a
    // reconnect; subscribe() would otherwise turn them down as already present.
    m_subscribedTopics.clear();
    m_pendingSubscriptions.clear();
    detachSocket();
    if (m_handle) {
        m_handle->owner.store(nullptr);
        m_handle.reset();
    }
    m_housekeeping->stop();
    if (m_autoReconnect) {
        m_reconnecting = true;
        // Each loss starts again from the shortest delay.
        m_backoffMs = 0;
        scheduleReconnect();
        // Sent last, as a slot may disconnect or delete the client.
        emit autoReconnectStarted();
        return;
    }
    m_state = MqttConnectionState::Disconnected;
    emit disconnected();
}

void MqttClient::disconnectFromBroker()
{
    // Once a connect has been asked for, each call emits disconnected(), even when nothing is up
    // any more.
    if (!m_everConnecting)
        return;
    m_reconnectTimer->stop();
    m_ackTimer->stop();
    m_housekeeping->stop();
    if (m_handle) {
        if (m_state == MqttConnectionState::Connected) {
            // Sends DISCONNECT now; the library closes the socket once it is written.
            mosquitto_disconnect(m_handle->mosq);
        }
        detachSocket();
        m_handle->owner.store(nullptr);
        // A connect call still running on a worker is not stopped; its result is ignored because
        // the handle no longer matches.
        m_handle.reset();
    }
    m_subscribedTopics.clear();
    m_pendingSubscriptions.clear();
    m_reconnecting = false;
    m_state = MqttConnectionState::Disconnected;
    if (m_wait)
        std::exchange(m_wait, {})
            ->complete(TryOutcome::Cancelled, QStringLiteral("connection attempt cancelled"));
    emit disconnected();
}

// True means the request was handed to the library, not that the broker granted it: that answer
// comes as subscribed() or subscribeRefused().
bool MqttClient::subscribe(const QString& topic, int qos)
{
    if (!isConnected())
        throw MqttNotConnectedError(QStringLiteral("not connected to the broker"));
    if (qos < 0 || qos > 2 || !isValidSubscribeTopic(topic) || m_subscribedTopics.contains(topic))
        return false;
    int mid = 0;
    const int rc = mosquitto_subscribe(m_handle->mosq, &mid, topic.toUtf8().constData(), qos);
    // Saved at once, before another call can change it.
    const int err = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        handleCallError(rc, err);
        return false;
    }
    // Recorded before the broker answers, so a second request for the same topic is turned down
    // meanwhile. The acknowledgement is read by a later pumpLoop, when `mid` is already in the
    // table.
    m_subscribedTopics.insert(topic);
    m_pendingSubscriptions.insert(mid, topic);
    // The packet may not have left in full; the write notifier then has to send the rest.
    syncNotifiers();
    return true;
}

// Sends with QoS 1 and not retained, and returns the library's message id.
int MqttClient::publish(const QString& topic, const QByteArray& payload)
{
    if (!isConnected())
        throw MqttNotConnectedError(QStringLiteral("not connected to the broker"));
    if (!isValidPublishTopic(topic))
        throw MqttError(QStringLiteral("invalid topic for publishing: ") + topic);
    int mid = 0;
    const int rc = mosquitto_publish(
        m_handle->mosq, &mid, topic.toUtf8().constData(), int(payload.size()), payload.constData(), 1, false);
    const int err = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        const QString text = libErrorText(rc, err);
        handleCallError(rc, err);
        throw MqttError(QStringLiteral("publish failed: ") + text);
    }
    syncNotifiers();
    return mid;
}

// A write inside publish/subscribe can find the connection gone; handle it after the call, from
// the event loop, so the caller sees its own error first.
void MqttClient::handleCallError(int rc, int err)
{
    // Other codes concern the single request and leave the connection up.
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO) {
        if (m_handle && mosquitto_socket(m_handle->mosq) != m_socket)
            detachSocket(); // never poll a descriptor the library has closed
        const QString reason = libErrorText(rc, err);
        // The raw pointer is only compared, never followed: it tells whether the same instance is
        // still in use when the event loop gets here.
        QTimer::singleShot(0, this, [this, reason, raw = m_handle.get()] {
            if (m_handle.get() == raw && m_state == MqttConnectionState::Connected)
                connectionLost(reason);
        });
    }
}

void MqttClient::attachSocket()
{
    detachSocket();
    if (!m_handle)
        return;
    const int fd = mosquitto_socket(m_handle->mosq);
    if (fd < 0)
        return;
    // Kept to notice later that the library has closed or changed its socket.
    m_socket = fd;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { pumpLoop(mosquitto_loop_read); });
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { pumpLoop(mosquitto_loop_write); });
    syncNotifiers();
}

void MqttClient::detachSocket()
{
    // Often reached from a notifier's own signal, by way of pumpLoop, so the notifiers are
    // switched off now and deleted later.
    for (QSocketNotifier** n : { &m_readNotifier, &m_writeNotifier }) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    m_socket = -1;
}

void MqttClient::syncNotifiers()
{
    if (!m_handle || !m_writeNotifier)
        return;
    // An idle socket is nearly always writable. Left on, the notifier would fire without end, so
    // it is on only while the library has something to send.
    m_writeNotifier->setEnabled(mosquitto_want_write(m_handle->mosq));
}

void MqttClient::onHousekeeping()
{
    // This step handles the keep-alive, which has to go on even when no traffic wakes the
    // notifiers.
    if (m_state == MqttConnectionState::Connected)
        pumpLoop([](mosquitto* mosq, int) { return mosquitto_loop_misc(mosq); });
}

// Runs one libmosquitto step, then acts on what its callbacks recorded. Signals go out only after
// the library call has returned, so a slot may disconnect or delete the client.
void MqttClient::pumpLoop(int (*step)(mosquitto*, int))
{
    // Its own share keeps the instance alive to the end of this function, even if a slot drops
    // m_handle.
    auto handle = m_handle;
    if (!handle)
        return;
    // loop_read takes one packet per call (and drains what TLS has buffered by itself). Under a
    // flood one readiness signal per packet would cost an event-loop turn each, so a signal reads
    // on until the socket is empty, a bounded number of packets at most. errno is cleared first:
    // only a fresh EAGAIN says the socket ran dry.
    constexpr int kReadBurst = 64;
    // Only reading is repeated; a write or housekeeping step runs once.
    const bool reading = step == &mosquitto_loop_read;
    int rc = MOSQ_ERR_SUCCESS;
    int err = 0;
    for (int n = 1;; ++n) {
        errno = 0;
        rc = step(handle->mosq, 1);
        err = errno;
        if (!reading || n >= kReadBurst || rc != MOSQ_ERR_SUCCESS || err == EAGAIN || err == EWOULDBLOCK
            || m_handle != handle || mosquitto_socket(handle->mosq) != m_socket)
            break;
    }
    if (m_handle != handle)
        return;
    // The library may close its socket inside the step. The notifiers must then go, as the system
    // can give the same number to another file.
    const bool closed
        = mosquitto_socket(handle->mosq) < 0 || m_socket < 0 || mosquitto_socket(handle->mosq) != m_socket;
    if (closed)
        detachSocket();
    else
        syncNotifiers();

    QPointer<MqttClient> self(this);
    // Taken out of the member first: a slot may lead to another pumpLoop, which would change the
    // list under this loop.
    auto events = std::exchange(m_deferred, {});
    for (auto& event : events) {
        event();
        // When a slot has disconnected or deleted the client, the remaining events are dropped.
        if (!self || m_handle != handle)
            return;
    }

    // Checked after the events, so messages read before a loss are still delivered.
    // MOSQ_ERR_CONN_PENDING only says that the TCP connect is still under way.
    const bool failed = rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING;
    if (!closed && !failed)
        return;
    if (!closed) {
        // libmosquitto normally closes on error; make sure nothing keeps polling a dead socket.
        detachSocket();
    }
    // The reason given to the disconnect callback comes before the result of the step.
    const int reasonRc = m_lostRc != MOSQ_ERR_SUCCESS ? m_lostRc : rc;
    const QString reason = libErrorText(reasonRc, err);
    if (m_state == MqttConnectionState::Connecting || m_state == MqttConnectionState::Reconnecting) {
        // The broker's refusal says more than the closed connection that follows it, so it is
        // looked at first.
        if (!m_refusal.isEmpty())
            finishTry(TryOutcome::Refused, m_refusal);
        else if (reasonRc == MOSQ_ERR_CONN_LOST || reasonRc == MOSQ_ERR_PROTOCOL)
            finishTry(TryOutcome::Unanswered,
                QStringLiteral("connection closed before acknowledgement: ") + reason);
        else
            finishTry(TryOutcome::SocketFailed, reason);
    } else if (m_state == MqttConnectionState::Connected) {
        connectionLost(reason);
    }
}

void MqttClient::onLibConnect(int rc)
{
    if (rc == 0) {
        // Put off because finishTry emits signals and may drop the handle, which must not happen
        // inside the library's call.
        m_deferred.push_back([this] { finishTry(TryOutcome::Accepted, {}); });
        return;
    }
    m_refusal = QStringLiteral("connection refused: ") + QString::fromUtf8(mosquitto_connack_string(rc));
}

void MqttClient::onLibDisconnect(int rc)
{
    // The first reason is kept; startTry resets it.
    if (m_lostRc == MOSQ_ERR_SUCCESS)
        m_lostRc = rc;
}

void MqttClient::onLibSubscribe(int mid, int grantedCount, const int* granted)
{
    // Each acknowledgement is used once; an unknown id gives a null string and is ignored.
    const QString topic = m_pendingSubscriptions.take(mid);
    if (topic.isNull())
        return;
    // A granted code of 0 to 2 is a QoS level. A refusal comes as 128, which is above 2.
    const bool refused = grantedCount < 1 || granted[0] > 2;
    m_deferred.push_back([this, topic, refused] {
        if (refused) {
            // Frees the topic, so it can be asked for again.
            m_subscribedTopics.remove(topic);
            emit subscribeRefused(topic);
        } else {
            emit subscribed(topic);
        }
    });
}

void MqttClient::onLibMessage(const QString& topic, const QByteArray& payload, bool retain, int qos)
{
    MqttMessage message { topic, payload, retain, qos };
    // The closure holds its own copy of the message, which has to last until pumpLoop delivers it.
    m_deferred.push_back([this, message] { emit messageReceived(message); });
}
