/*
 * Runs commands and shells over one libssh session without blocking the event loop. Socket
 * notifiers, timers and public calls lead into drive(), which takes the client through connect,
 * host key check and login, and then advances its channels through their step(). libssh's
 * callbacks merely record data and flags in a channel; step() and drive() act on them once libssh
 * has returned. Signals go out through post(), so receivers run from the event loop with none of
 * this code on the stack. Channels hold handles inside the session and must be released before it
 * is freed.
 */
#include "platform/ssh_client.h"

#include "platform/debug_log.h"
#include "platform/deferred_result.h"
#include "platform/trust_prompt.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive is declared here, for clients too

#include <algorithm>
#include <cstring>
#include <sys/socket.h>

namespace {

// Empty means no override: startSession() then logs in as "root".
QString& testUserName()
{
    static QString user;
    return user;
}

constexpr int kDefaultHandshakeTimeoutMs = 30'000;

// An unset function selects kDefaultHandshakeTimeoutMs. Like the user name above, the setting is
// shared by the clients of the whole process.
std::function<int()>& handshakeTimeout()
{
    static std::function<int()> milliseconds;
    return milliseconds;
}

constexpr const char* kTerminalType = "xterm-256color";
constexpr int kKeepAliveMs = 10'000;
constexpr qsizetype kWriteSlice = 32 * 1024;

// Waits for one run() to end.
using RunWaiter = DeferredResult<SshClient::ExecResult>;

} // namespace

// ---- SshChannel ---------------------------------------------------------------------------

SshChannel::SshChannel(SshClient* client, const QString& command, bool shell, std::optional<Pty> pty)
    : QObject(client)
    , m_client(client)
    , m_command(command.toUtf8())
    , m_shell(shell)
    , m_pty(pty)
{
}

// When the client goes, its session is freed before QObject deletes the child channels; the handle
// is already null by then, so this has work to do just for a channel deleted on its own.
SshChannel::~SshChannel()
{
    releaseChannel();
}

void SshChannel::write(const QByteArray& data)
{
    if (m_state == State::Ended || m_closeAsked || data.isEmpty())
        return;
    m_toWrite += data;
    // Before Running the bytes stay in m_toWrite. step() falls through into its write loop when
    // the channel starts, so early input goes out in that same pass.
    if (m_state == State::Running)
        m_client->drive();
}

void SshChannel::windowChange(int columns, int rows)
{
    if (!m_pty || m_state == State::Ended || columns <= 0 || rows <= 0)
        return;
    if (m_state == State::Waiting || m_state == State::Opening || m_state == State::RequestingPty) {
        m_pty = Pty { columns, rows }; // not asked yet: the request carries the new size
        return;
    }
    // The terminal request has already been made, so the new size needs a message of its own,
    // which step() sends once the channel runs. A later size replaces an unsent one: 100 x 30
    // followed by 120 x 40 sends just 120 x 40.
    m_pendingResize = Pty { columns, rows };
    m_client->drive();
}

void SshChannel::close()
{
    if (m_state == State::Ended || m_closeAsked)
        return;
    m_closeAsked = true;
    // A running channel closes in step(), after its queued input is written, and reports
    // finished(). One that has not started has no such exchange to wait for and ends here with
    // failed("closed").
    if (m_state == State::Running || m_state == State::Closing)
        m_client->drive();
    else
        end(QStringLiteral("closed"));
}

// Queued even though sender and receiver share a thread: a slot may then delete the channel or its
// client without pulling it from under step(). Qt drops the call if this object is destroyed
// first.
void SshChannel::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

void SshChannel::flushIncoming()
{
    for (auto& [data, isStderr] : m_incoming) {
        post([this, data = std::move(data), isStderr = isStderr] { emit output(data, isStderr); });
    }
    m_incoming.clear();
}

// Gives up the libssh handle but leaves the state and the gathered output alone. Repeated calls
// are harmless because a null handle returns at once. The callbacks come off first, so nothing
// libssh does while closing the channel reaches this object.
void SshChannel::releaseChannel()
{
    if (!m_channel)
        return;
    ssh_remove_channel_callbacks(m_channel, m_callbacks.get());
    ssh_channel_free(m_channel); // closes it first when still open
    m_channel = nullptr;
}

void SshChannel::end(const QString& failure)
{
    if (m_state == State::Ended)
        return;
    // Set before anything else, so that a second end() or a later step() does nothing and no
    // second closing signal is posted. The gathered output is queued ahead of failed(), which
    // keeps it the last signal.
    m_state = State::Ended;
    releaseChannel();
    flushIncoming();
    post([this, failure] { emit failed(failure); });
}

// Takes the channel as far as it can go without waiting. Each state repeats its libssh request
// until the answer is something other than SSH_AGAIN, and m_state remembers where the next call
// resumes. The cases fall through, so one call may go from opening to running.
void SshChannel::step(ssh_session_struct* session)
{
    int rc = SSH_OK;
    switch (m_state) {
    case State::Waiting:
        m_channel = ssh_channel_new(session);
        if (!m_channel) {
            end(QStringLiteral("cannot open a channel"));
            return;
        }
        m_callbacks = std::make_unique<ssh_channel_callbacks_struct>();
        std::memset(m_callbacks.get(), 0, sizeof(ssh_channel_callbacks_struct));
        ssh_callbacks_init(m_callbacks.get());
        // The callbacks are static functions; libssh hands userdata back as their last argument,
        // which is how they find this channel.
        m_callbacks->userdata = this;
        m_callbacks->channel_data_function = &SshChannel::onData;
        m_callbacks->channel_eof_function = &SshChannel::onEof;
        m_callbacks->channel_close_function = &SshChannel::onClose;
        m_callbacks->channel_exit_status_function = &SshChannel::onExitStatus;
        ssh_set_channel_callbacks(m_channel, m_callbacks.get());
        m_state = State::Opening;
        [[fallthrough]];
    case State::Opening:
        rc = ssh_channel_open_session(m_channel);
        if (rc == SSH_AGAIN)
            return;
        if (rc != SSH_OK) {
            end(QStringLiteral("channel refused: ") + QString::fromUtf8(ssh_get_error(session)));
            return;
        }
        m_state = m_pty ? State::RequestingPty : State::Requesting;
        [[fallthrough]];
    case State::RequestingPty:
        // A channel without a pseudo-terminal also falls into this case, with its state already at
        // Requesting; the test lets it pass on without asking for a terminal.
        if (m_state == State::RequestingPty) {
            rc = ssh_channel_request_pty_size(m_channel, kTerminalType, m_pty->columns, m_pty->rows);
            if (rc == SSH_AGAIN)
                return;
            if (rc != SSH_OK) {
                end(QStringLiteral("pseudo-terminal refused: ") + QString::fromUtf8(ssh_get_error(session)));
                return;
            }
            m_state = State::Requesting;
        }
        [[fallthrough]];
    case State::Requesting:
        rc = m_shell ? ssh_channel_request_shell(m_channel)
                     : ssh_channel_request_exec(m_channel, m_command.constData());
        if (rc == SSH_AGAIN)
            return;
        if (rc != SSH_OK) {
            end((m_shell ? QStringLiteral("shell refused: ") : QStringLiteral("command refused: "))
                + QString::fromUtf8(ssh_get_error(session)));
            return;
        }
        m_state = State::Running;
        post([this] { emit started(); });
        [[fallthrough]];
    case State::Running:
    case State::Closing:
        if (m_pendingResize && !m_remoteClosed) {
            m_pty = *m_pendingResize;
            m_pendingResize.reset();
            ssh_channel_change_pty_size(m_channel, m_pty->columns, m_pty->rows);
        }
        while (!m_toWrite.isEmpty() && !m_remoteClosed) {
            // libssh may take less than it is offered, so just the accepted bytes leave the queue.
            // With enough window, 70,000 bytes go out as 32,768, 32,768 and 4,464. The slice also
            // keeps the size within uint32_t.
            const qsizetype slice = std::min(m_toWrite.size(), kWriteSlice);
            const int written = ssh_channel_write(m_channel, m_toWrite.constData(), uint32_t(slice));
            if (written == SSH_ERROR) {
                // Input that cannot be sent is dropped; were it kept, the close below would go on
                // waiting for an empty queue.
                m_toWrite.clear();
                break;
            }
            if (written <= 0)
                break; // the peer's window is full; the rest goes out when it opens
            m_toWrite.remove(0, written);
        }
        // Closing waits for the queued input, unless the peer has closed and can take no more. The
        // state change makes sure that ssh_channel_close() is called once; the channel then stays
        // in Closing until onClose() has set m_remoteClosed.
        if (m_closeAsked && m_state == State::Running && (m_toWrite.isEmpty() || m_remoteClosed)) {
            m_state = State::Closing;
            ssh_channel_close(m_channel);
        }
        if (m_remoteClosed) {
            // The status is copied into the posted call, and the output is queued before it, so
            // finished() comes after the last output(). The handle can be freed here because the
            // close callback has only set a flag and returned.
            m_state = State::Ended;
            releaseChannel();
            flushIncoming();
            post([this, status = m_exitStatus] { emit finished(status); });
        }
        return;
    case State::Ended:
        return;
    }
}

int SshChannel::onData(
    ssh_session_struct*, ssh_channel_struct*, void* data, uint32_t len, int isStderr, void* self)
{
    auto* channel = static_cast<SshChannel*>(self);
    const bool err = isStderr != 0;
    // Neighbouring pieces of one stream are joined: fewer, larger deliveries.
    if (!channel->m_incoming.isEmpty() && channel->m_incoming.last().second == err)
        channel->m_incoming.last().first.append(static_cast<const char*>(data), len);
    else
        channel->m_incoming.append({ QByteArray(static_cast<const char*>(data), len), err });
    // The return value tells libssh how many bytes were consumed. Claiming the full length empties
    // its buffer; a smaller number would have the rest offered again.
    return int(len);
}

void SshChannel::onEof(ssh_session_struct*, ssh_channel_struct*, void*) { }

// Just sets a flag: freeing the channel here would destroy it while libssh is still working on it.
// The next step() does the release.
void SshChannel::onClose(ssh_session_struct*, ssh_channel_struct*, void* self)
{
    static_cast<SshChannel*>(self)->m_remoteClosed = true;
}

void SshChannel::onExitStatus(ssh_session_struct*, ssh_channel_struct*, int status, void* self)
{
    static_cast<SshChannel*>(self)->m_exitStatus = status;
}

// ---- SshClient ----------------------------------------------------------------------------

SshClient::SshClient(const QString& host, PasswordCallback password, QObject* parent, int port)
    : QObject(parent)
    , m_host(host.trimmed())
    , m_port(port)
    , m_password(std::move(password))
{
    m_keepAlive = new QTimer(this);
    m_keepAlive->setInterval(kKeepAliveMs);
    connect(m_keepAlive, &QTimer::timeout, this, &SshClient::sendKeepAlive);
    m_handshakeTimer = new QTimer(this);
    m_handshakeTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, &SshClient::handshakeStalled);
}

SshClient::~SshClient()
{
    // libssh frees a session's channels with it: let go of ours first.
    for (const QPointer<SshChannel>& channel : std::as_const(m_channels)) {
        if (channel)
            channel->releaseChannel();
    }
    teardown();
}

void SshClient::setUserNameForTests(const QString& user)
{
    testUserName() = user;
}

void SshClient::setHandshakeTimeout(std::function<int()> milliseconds)
{
    handshakeTimeout() = std::move(milliseconds);
}

void SshClient::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

QString SshClient::libsshError() const
{
    return m_session ? QString::fromUtf8(ssh_get_error(m_session)) : QString();
}

void SshClient::connectToHost()
{
    // A connection under way or established is left alone. From Idle, Failed or Closed a new
    // attempt starts, and channels still waiting are carried into it.
    if (m_state == State::Connecting || m_state == State::Authenticating || m_state == State::Authenticated)
        return;
    m_tcpConnected = false;
    m_serverVersion.clear();
    if (m_host.isEmpty()) {
        m_state = State::Connecting;
        fail(&SshClient::connectFailed, QStringLiteral("No host specified"));
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(m_host)) {
        startSession(literal.toString());
        return;
    }
    // libssh would resolve the name with a blocking call: resolve it here first.
    m_state = State::Connecting;
    QHostInfo::lookupHost(m_host, this, [this](const QHostInfo& info) {
        // The answer may come late: after close(), or after another lookup has already started a
        // session. It must not start a second one, which would overwrite m_session and leak the
        // first.
        if (m_state != State::Connecting || m_session)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            fail(&SshClient::connectFailed, info.errorString());
            return;
        }
        QHostAddress chosen = info.addresses().first();
        // The first IPv4 address wins over the order of the answer: for an IPv6 entry followed by
        // an IPv4 one, the second is chosen. With no IPv4 entry the first address stays.
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                chosen = address;
                break;
            }
        }
        startSession(chosen.toString());
    });
}

void SshClient::startSession(const QString& address)
{
    m_state = State::Connecting;
    m_session = ssh_new();
    if (!m_session) {
        fail(&SshClient::connectFailed, QStringLiteral("cannot create an SSH session"));
        return;
    }
    const QByteArray host = address.toUtf8();
    const QByteArray user = (testUserName().isEmpty() ? QStringLiteral("root") : testUserName()).toUtf8();
    const unsigned int port = unsigned(m_port);
    bool processConfig = false; // never the machine's ssh_config: the tool decides alone
    int noDelay = 1;
    ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(m_session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(m_session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(m_session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null"); // our own known hosts decide
    ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(m_session, SSH_OPTIONS_NODELAY, &noDelay);
    // From here libssh calls return SSH_AGAIN instead of waiting, which stepConnect(),
    // stepAuthenticate() and SshChannel::step() rely on. It must be set before the first drive().
    ssh_set_blocking(m_session, 0);
    drive();
}

void SshClient::scheduleDrive()
{
    // Requests made before the timer fires collapse into one pass. The flag is cleared before
    // drive() runs, so that pass can schedule the next.
    if (m_driveScheduled)
        return;
    m_driveScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_driveScheduled = false;
        drive();
    });
}

void SshClient::drive()
{
    // A call made during a pass does not nest, since a libssh call or a channel's step() may be
    // half done. It asks the running pass for another round instead.
    if (m_driving) {
        m_driveAgain = true;
        return;
    }
    m_driving = true;
    int rounds = 0;
    // At most eight rounds run in a row, so a busy session cannot hold up the event loop. If the
    // eighth still leaves m_driveAgain set, the rest is handed to scheduleDrive() below.
    do {
        m_driveAgain = false;
        switch (m_state) {
        case State::Connecting:
            if (m_session)
                stepConnect();
            break;
        case State::Authenticating:
            stepAuthenticate();
            break;
        case State::Authenticated:
            // Polling comes before the channel steps: it reads the socket and fires the callbacks,
            // so the steps see what has just arrived. The time-out of 0 keeps it from waiting. On
            // a lost connection the channels end first, which queues their failed() ahead of
            // closed().
            if (ssh_event_dopoll(m_event, 0) == SSH_ERROR || !ssh_is_connected(m_session)) {
                endChannels(QStringLiteral("connection closed"));
                teardown();
                m_state = State::Closed;
                post([this] { emit closed(); });
                break;
            }
            stepChannels();
            break;
        default:
            break;
        }
    } while (m_driveAgain && ++rounds < 8);
    m_driving = false;

    bool received = false;
    for (const QPointer<SshChannel>& channel : std::as_const(m_channels)) {
        if (channel && !channel->m_incoming.isEmpty()) {
            received = true;
            channel->flushIncoming();
        }
    }
    m_channels.removeIf([](const QPointer<SshChannel>& c) { return !c || c->hasEnded(); });
    // libssh may hold more than one read brought in; look again soon instead of waiting for the socket.
    if (received || m_driveAgain)
        scheduleDrive();
    updateNotifiers();
}

void SshClient::stepConnect()
{
    // libssh does not report the moment TCP connects, so it is found by asking the socket for its
    // peer: getpeername() fails until the connection stands. It is tried before and after
    // ssh_connect(), because the handshake time-out should start as early as possible.
    const auto noteTcp = [this] {
        if (m_tcpConnected || !m_session)
            return;
        const socket_t fd = ssh_get_fd(m_session);
        sockaddr_storage peer {};
        socklen_t length = sizeof(peer);
        if (fd != SSH_INVALID_SOCKET && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            noteTcpConnected();
    };
    noteTcp();
    const int rc = ssh_connect(m_session);
    if (rc == SSH_AGAIN) {
        noteTcp();
        return;
    }
    if (rc != SSH_OK) {
        // The text lives in the session, which fail() frees, so it is copied first. The signal
        // depends on how far the attempt got: connectFailed before TCP was up, loginRefused after.
        const QString error = libsshError();
        fail(m_tcpConnected ? &SshClient::loginRefused : &SshClient::connectFailed, error);
        return;
    }
    // ssh_connect() can finish without the probe having seen the connection; tcpConnected() must
    // still come before authenticated(), and the login still needs its time-out.
    if (!m_tcpConnected)
        noteTcpConnected();
    // The key is checked before the password is asked for or sent. On false the session is already
    // torn down and the state is Failed, so nothing more may be done with it here.
    if (!checkHostKey())
        return;
    m_state = State::Authenticating;
    m_passwordBytes.clear();
    m_passwordAsked = false;
    stepAuthenticate();
}

// From here on the peer has the handshake time-out to finish the key exchange and the login.
void SshClient::noteTcpConnected()
{
    m_tcpConnected = true;
    post([this] { emit tcpConnected(); });
    const int timeoutMs = handshakeTimeout() ? handshakeTimeout()() : kDefaultHandshakeTimeoutMs;
    // A result of 0 or less becomes 1 ms. The timer covers key exchange and login together;
    // stepAuthenticate() stops it on success and teardown() on other ends.
    m_handshakeTimer->start(std::max(1, timeoutMs));
}

void SshClient::handshakeStalled()
{
    if (m_state != State::Connecting && m_state != State::Authenticating)
        return;
    // The stage is worked out backwards from what has been reached: past the key check it is the
    // login, with a banner received the key exchange, otherwise the banner itself is still
    // awaited. It must be read before fail() frees the session.
    const QString stage = m_state == State::Authenticating ? QStringLiteral("login")
        : m_session && ssh_get_serverbanner(m_session)     ? QStringLiteral("key exchange")
                                                           : QStringLiteral("server's banner");
    const int timeoutMs = m_handshakeTimer->interval();
    debugLog(QStringLiteral("ssh %1:%2: no answer during the %3 within %4 ms")
                 .arg(m_host)
                 .arg(m_port)
                 .arg(stage)
                 .arg(timeoutMs));
    fail(&SshClient::loginRefused, QStringLiteral("SSH %1 timed out after %2 ms").arg(stage).arg(timeoutMs));
}

bool SshClient::checkHostKey()
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session, &key) != SSH_OK || !key) {
        fail(&SshClient::loginRefused, QStringLiteral("the server sent no host key"));
        return false;
    }
    char* base64 = nullptr;
    // The key is exported as base64 and decoded again to get the raw blob for the comparison. The
    // string and the key are both libssh allocations and are freed before the first return that
    // follows.
    const int exported = ssh_pki_export_pubkey_base64(key, &base64);
    known_hosts::HostKey presented;
    presented.type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    if (exported == SSH_OK && base64)
        presented.blob = QByteArray::fromBase64(QByteArray(base64));
    ssh_string_free_char(base64);
    ssh_key_free(key);
    if (presented.blob.isEmpty()) {
        fail(&SshClient::loginRefused, QStringLiteral("unreadable host key"));
        return false;
    }

    const std::optional<known_hosts::HostKey> recorded = known_hosts::recorded(m_host, m_port);
    if (!recorded) {
        known_hosts::record(m_host, m_port, presented);
        return true;
    }
    if (*recorded == presented)
        return true;

    // A changed key: refuse the login, then let the technician say whether the device was replaced.
    const QString recordedFingerprint = recorded->fingerprint();
    const QString newFingerprint = presented.fingerprint();
    teardown();
    m_state = State::Failed;
    // Unlike fail(), this path does not end the channels. None has been opened before the login,
    // so they stay in Waiting and can run on a new connection if the answer is yes. The flag makes
    // addChannel() accept further ones while the question is open.
    m_askingTrust = true;
    post([this, recordedFingerprint, newFingerprint] {
        emit hostKeyChanged(recordedFingerprint, newFingerprint);
    });
    post([this, presented, recordedFingerprint] { askReplacedDevice(presented, recordedFingerprint); });
    return false;
}

void SshClient::askReplacedDevice(known_hosts::HostKey fresh, QString recordedFingerprint)
{
    trust_prompt::Question question;
    question.kind = trust_prompt::Question::Kind::HostKey;
    question.host = m_host;
    question.port = m_port;
    question.recordedFingerprint = recordedFingerprint;
    question.newFingerprint = fresh.fingerprint();
    question.asker = this;
    // Whatever the prompt does, no exception reaches the event loop: a failure counts as "no".
    auto ask = [](trust_prompt::Question q) -> QCoro::Task<bool> {
        try {
            // The lambda captures nothing and takes the question by value, so the suspended
            // coroutine keeps its own copy and does not depend on the lambda object, which is gone
            // once askReplacedDevice() returns.
            co_return co_await trust_prompt::ask(std::move(q));
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("host key prompt failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            debugLog(QStringLiteral("host key prompt failed"));
        }
        co_return false;
    };
    QCoro::connect(ask(question), this, [this, fresh](bool replaced) {
        m_askingTrust = false;
        if (m_state != State::Failed)
            return; // closed meanwhile
        if (!replaced) {
            endChannels(QStringLiteral("host key changed"));
            return;
        }
        // The new key has to be stored before reconnecting: checkHostKey() compares with the
        // record again and would otherwise ask the same question once more.
        if (!known_hosts::record(m_host, m_port, fresh)) {
            endChannels(QStringLiteral("cannot record the new host key"));
            return;
        }
        connectToHost();
    });
}

void SshClient::stepAuthenticate()
{
    // This method is called again after each SSH_AUTH_AGAIN. The flag keeps the callback from
    // being asked repeatedly during one login, and m_passwordBytes holds the same password for the
    // repeated libssh call.
    if (!m_passwordAsked) {
        // Asked at the moment of the login, so a changed setting is used at once.
        m_passwordAsked = true;
        try {
            m_passwordBytes = (m_password ? m_password() : QString()).toUtf8();
        } catch (...) {
            fail(&SshClient::loginRefused, QStringLiteral("no password"));
            return;
        }
    }
    const int rc = ssh_userauth_password(m_session, nullptr, m_passwordBytes.constData());
    if (rc == SSH_AUTH_AGAIN)
        return;
    // The login has its answer, so the password is overwritten before the buffer is let go.
    // teardown() does the same for a login cut short.
    m_passwordBytes.fill('\0');
    m_passwordBytes.clear();
    if (rc == SSH_AUTH_SUCCESS) {
        m_state = State::Authenticated;
        m_handshakeTimer->stop();
        m_serverVersion = QString::fromUtf8(ssh_get_serverbanner(m_session));
        // From now on drive() reads the socket through this event. Waiting channels are stepped
        // right away below, without waiting for more traffic.
        m_event = ssh_event_new();
        ssh_event_add_session(m_event, m_session);
        m_keepAlive->start();
        post([this, version = m_serverVersion] { emit authenticated(version); });
        stepChannels();
        return;
    }
    const QString error = rc == SSH_AUTH_ERROR ? libsshError() : QStringLiteral("Permission denied");
    fail(&SshClient::loginRefused, error);
}

void SshClient::stepChannels()
{
    // Works on a copy, so a change to m_channels during a step cannot disturb the loop. The
    // QPointer covers a channel deleted meanwhile, and the session test a teardown.
    const QList<QPointer<SshChannel>> channels = m_channels;
    for (const QPointer<SshChannel>& channel : channels) {
        if (channel && m_session)
            channel->step(m_session);
    }
}

// Common end of a failed attempt. The state is Failed before the channels end, and the client's
// own signal is queued ahead of their failed(). Callers must pass a copied error text and leave
// the session alone afterwards.
void SshClient::fail(void (SshClient::*signal)(const QString&), const QString& error)
{
    teardown();
    m_state = State::Failed;
    post([this, signal, error] { emit(this->*signal)(error); });
    endChannels(error);
}

void SshClient::endChannels(const QString& failure)
{
    for (const QPointer<SshChannel>& channel : std::as_const(m_channels)) {
        if (channel)
            channel->end(failure);
    }
    m_channels.removeIf([](const QPointer<SshChannel>& c) { return !c || c->hasEnded(); });
}

// Frees what belongs to one connection and can be repeated, as the pointers are reset. The order
// matters: channels go before their session, and the session leaves the event before either is
// freed. The state is not touched; the caller sets it.
void SshClient::teardown()
{
    m_keepAlive->stop();
    m_handshakeTimer->stop();
    dropNotifiers();
    for (const QPointer<SshChannel>& channel : std::as_const(m_channels)) {
        if (channel)
            channel->releaseChannel();
    }
    if (m_event) {
        if (m_session)
            ssh_event_remove_session(m_event, m_session);
        ssh_event_free(m_event);
        m_event = nullptr;
    }
    if (m_session) {
        ssh_disconnect(m_session);
        ssh_free(m_session);
        m_session = nullptr;
    }
    m_passwordBytes.fill('\0');
    m_passwordBytes.clear();
}

void SshClient::close()
{
    // A failed client counts as open, so closing it still gives closed(); one that was not
    // started, or is closed already, stays silent. Channels end before the teardown, so their
    // failed() is queued first.
    const bool wasOpen = m_state != State::Idle && m_state != State::Closed;
    endChannels(QStringLiteral("closed"));
    teardown();
    m_state = State::Closed;
    if (wasOpen)
        post([this] { emit closed(); });
}

// The notifier may be the one whose activation is running now: silence it, delete it later.
void SshClient::dropNotifiers()
{
    // Looping over the addresses of both members lets the loop reset the members themselves, so
    // updateNotifiers() sees null and creates new ones.
    for (QSocketNotifier** notifier : { &m_readNotifier, &m_writeNotifier }) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
}

void SshClient::updateNotifiers()
{
    const bool live = m_session
        && (m_state == State::Connecting || m_state == State::Authenticating
            || m_state == State::Authenticated);
    // During a name lookup the state is Connecting but there is no session yet; that, like a
    // finished connection, leaves no descriptor to watch.
    const socket_t fd = live ? ssh_get_fd(m_session) : SSH_INVALID_SOCKET;
    if (fd == SSH_INVALID_SOCKET) {
        dropNotifiers();
        return;
    }
    if (!m_readNotifier || m_readNotifier->socket() != fd) {
        dropNotifiers();
        m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &SshClient::drive);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &SshClient::drive);
    }
    m_readNotifier->setEnabled(true);
    // A socket is writable nearly all the time, so this notifier would fire without pause if left
    // on. It is needed while TCP connects, since writability marks the end of that, and later just
    // while libssh has unsent data.
    const bool wantWrite = !m_tcpConnected || (ssh_get_poll_flags(m_session) & SSH_WRITE_PENDING);
    m_writeNotifier->setEnabled(wantWrite);
}

void SshClient::sendKeepAlive()
{
    if (m_state != State::Authenticated)
        return;
    // A call either sends a new request or collects the answer to the previous one; two calls
    // send exactly one request every period once the server has answered the last.
    ssh_send_keepalive(m_session);
    ssh_send_keepalive(m_session);
    drive();
}

SshChannel* SshClient::exec(const QString& command, bool withPty)
{
    return addChannel(new SshChannel(
        this, command, false, withPty ? std::optional<SshChannel::Pty>(SshChannel::Pty {}) : std::nullopt));
}

SshChannel* SshClient::shell(int columns, int rows)
{
    // Each dimension falls back separately: 0 x 50 becomes 80 x 50.
    return addChannel(new SshChannel(
        this, QString(), true, SshChannel::Pty { columns > 0 ? columns : 80, rows > 0 ? rows : 24 }));
}

SshChannel* SshClient::addChannel(SshChannel* channel)
{
    m_channels.append(channel);
    // After a failure or close nothing would ever step the channel, so it ends at once; the signal
    // is queued, which gives the caller time to connect to failed(). Before the login it simply
    // stays in the list, and stepChannels() starts it later.
    if ((m_state == State::Failed && !m_askingTrust) || m_state == State::Closed)
        channel->end(QStringLiteral("not connected"));
    else if (m_state == State::Authenticated)
        drive();
    return channel;
}

QCoro::Task<SshClient::ExecResult> SshClient::run(const QString& command, bool withPty)
{
    // The waiter is shared between the lambdas and this coroutine, so it outlives the channel and
    // the client. Connecting after exec() misses nothing, because the channel's signals are
    // queued.
    auto waiter = std::make_shared<RunWaiter>();
    SshChannel* channel = exec(command, withPty);
    connect(channel, &SshChannel::output, channel,
        [waiter](const QByteArray& data, bool) { waiter->value.output += data; });
    connect(channel, &SshChannel::finished, channel, [waiter, channel](int status) {
        waiter->value.ok = true;
        waiter->value.exitStatus = status;
        waiter->complete();
        channel->deleteLater();
    });
    connect(channel, &SshChannel::failed, channel, [waiter, channel](const QString& reason) {
        waiter->value.error = reason;
        waiter->complete();
        channel->deleteLater();
    });
    // Covers a channel deleted before it ended, for instance together with its client; without it
    // the caller would wait for good. destroyed() also follows the deleteLater() of a normal end,
    // hence the test before the error is written.
    connect(channel, &QObject::destroyed, [waiter] {
        if (!waiter->done)
            waiter->value.error = QStringLiteral("closed");
        waiter->complete();
    });
    // Nothing of this client is touched after the wait: it may be gone by then.
    RunWaiter::Awaiter awaiter { waiter };
    co_return co_await awaiter;
}
