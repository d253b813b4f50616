#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/known_hosts.h"

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;
class SshClient;
struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_event_struct;

// One session channel of an SshClient: a single command, or an interactive shell. Its output
// arrives in order, standard output and standard error as they came; exactly one of finished()
// and failed() ends it. It belongs to its client and goes with it.
class SshChannel : public QObject {
    Q_OBJECT
public:
    ~SshChannel() override;

    // Bytes for the remote standard input; kept until the channel runs, dropped once it ended.
    void write(const QByteArray& data);
    // Tells the remote pseudo-terminal its new size. libssh sends no pixel size (always 0).
    void windowChange(int columns, int rows);
    // Ends the channel (EOF and close); finished() follows when the peer has closed it too.
    void close();

    bool isRunning() const { return m_state == State::Running; }
    bool hasEnded() const { return m_state == State::Ended; }

signals:
    void started();
    void output(const QByteArray& data, bool isStderr);
    void finished(int exitStatus); // the remote side ended it; -1 when it sent no exit status
    void failed(const QString& reason);

private:
    friend class SshClient;
    enum class State { Waiting, Opening, RequestingPty, Requesting, Running, Closing, Ended };
    struct Pty {
        int columns = 80;
        int rows = 24;
    };

    SshChannel(SshClient* client, const QString& command, bool shell, std::optional<Pty> pty);

    void step(ssh_session_struct* session);
    void end(const QString& failure);
    void releaseChannel();
    void flushIncoming();
    void post(std::function<void()> emitter);

    static int onData(
        ssh_session_struct*, ssh_channel_struct*, void* data, uint32_t len, int isStderr, void* self);
    static void onEof(ssh_session_struct*, ssh_channel_struct*, void* self);
    static void onClose(ssh_session_struct*, ssh_channel_struct*, void* self);
    static void onExitStatus(ssh_session_struct*, ssh_channel_struct*, int status, void* self);

    SshClient* m_client;
    QByteArray m_command;
    bool m_shell;
    std::optional<Pty> m_pty;
    std::optional<Pty> m_pendingResize;
    State m_state = State::Waiting;
    ssh_channel_struct* m_channel = nullptr;
    std::unique_ptr<struct ssh_channel_callbacks_struct> m_callbacks;
    QByteArray m_toWrite;
    bool m_closeAsked = false;
    bool m_remoteClosed = false;
    int m_exitStatus = -1;
    // Gathered inside libssh's callbacks, handed out once libssh has returned.
    QList<std::pair<QByteArray, bool>> m_incoming;
};

// SSH-2 client over libssh, driven non-blocking from the event loop by socket notifiers: no call
// here waits on the network. Logs in with a password asked from the callback when the login is
// tried; the host key is checked against the known hosts (first use records it; a changed key
// refuses the login and asks the technician whether the device was replaced).
class SshClient : public QObject {
    Q_OBJECT
public:
    using PasswordCallback = std::function<QString()>;

    struct ExecResult {
        bool ok = false; // the command ran and its channel ended normally
        QByteArray output; // standard output and standard error, in arrival order
        int exitStatus = -1;
        QString error; // why it did not run, when !ok
    };

    enum class State { Idle, Connecting, Authenticating, Authenticated, Failed, Closed };

    SshClient(const QString& host, PasswordCallback password, QObject* parent = nullptr, int port = 22);
    ~SshClient() override;

    // Starts the connection; the events below tell how it goes.
    void connectToHost();
    // Ends every channel and the connection; closed() follows.
    void close();

    State state() const { return m_state; }
    bool isAuthenticated() const { return m_state == State::Authenticated; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString serverVersion() const { return m_serverVersion; }

    // A command channel; asked before the login it waits for it. With a pseudo-terminal the
    // command runs as on a terminal ("xterm-256color", 80 x 24).
    SshChannel* exec(const QString& command, bool withPty = false);
    // An interactive shell on an "xterm-256color" pseudo-terminal of the given size.
    SshChannel* shell(int columns, int rows);
    // Runs one command and gathers its output. Resumes from the event loop, never from inside
    // the client, so the caller may drop the client when it resumes.
    QCoro::Task<ExecResult> run(const QString& command, bool withPty = false);

    // The tool always logs in as "root"; the sshd test fixture has its own user.
    static void setUserNameForTests(const QString& user);
    // How long the handshake and the login may take once TCP is connected, read at each
    // connection (30 s unless set); a stall ends the login with loginRefused. TCP connect itself
    // keeps the system's time-out.
    static void setHandshakeTimeout(std::function<int()> milliseconds);

signals:
    void tcpConnected();
    void authenticated(const QString& serverVersion);
    void connectFailed(const QString& error);
    void loginRefused(const QString& error);
    void hostKeyChanged(const QString& recordedFingerprint, const QString& newFingerprint);
    void closed();

private:
    friend class SshChannel;

    SshChannel* addChannel(SshChannel* channel);
    void startSession(const QString& address);
    void drive();
    void scheduleDrive();
    void stepConnect();
    void noteTcpConnected();
    void handshakeStalled();
    void stepAuthenticate();
    void stepChannels();
    bool checkHostKey();
    void askReplacedDevice(known_hosts::HostKey fresh, QString recordedFingerprint);
    void fail(void (SshClient::*signal)(const QString&), const QString& error);
    void endChannels(const QString& failure);
    void teardown();
    void updateNotifiers();
    void dropNotifiers();
    void sendKeepAlive();
    void post(std::function<void()> emitter);
    QString libsshError() const;

    QString m_host;
    int m_port;
    PasswordCallback m_password;
    State m_state = State::Idle;
    QString m_serverVersion;
    ssh_session_struct* m_session = nullptr;
    ssh_event_struct* m_event = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_keepAlive = nullptr;
    QTimer* m_handshakeTimer = nullptr;
    bool m_tcpConnected = false;
    bool m_driving = false;
    bool m_driveAgain = false;
    bool m_driveScheduled = false;
    bool m_askingTrust = false;
    bool m_passwordAsked = false;
    QByteArray m_passwordBytes;
    QList<QPointer<SshChannel>> m_channels;
};
