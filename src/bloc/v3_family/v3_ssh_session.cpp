/*
 * Runs commands on a device over SSH and passes their output to the bloc's sinks. A client made by
 * initTerminalSSH waits in m_pending until its TCP connection makes it m_current; commands go to
 * m_current and are ignored while there is none. run() awaits the result, decodes it and pushes
 * it. close() is final, as m_closed stops later initTerminalSSH calls.
 */
#include "bloc/v3_family/v3_ssh_session.h"

#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "utils/device_ssh.h"
#include "utils/ssh_password.h"

#include <QStringDecoder>
#include <QUrl>

#include <utility>

namespace {

// Strict UTF-8: invalid or cut-off sequences give no text at all.
std::optional<QString> decodeStrict(const QByteArray& bytes)
{
    // Stateless turns a sequence cut off at the end into an error instead of holding it for a next
    // call: "ab" followed by a lone 0xC3 byte gives no text, not "ab".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

V3SshSession::V3SshSession(const V3FamilyDescriptor& descriptor, BlocSshCommands& bloc, QObject* parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_bloc(bloc)
{
}

V3SshSession::~V3SshSession() = default;

void V3SshSession::initTerminalSSH(const QString& deviceAddress)
{
    if (m_closed)
        return;
    if (m_descriptor.sshLogsInit)
        debugLog(QStringLiteral("initTerminalSSH"));
    // QUrl::host() needs the scheme in the address; a bare host name would parse as a path and
    // give an empty host.
    const device_ssh::Target target = device_ssh::target(QUrl(deviceAddress).host());
    auto* client = new SshClient(target.host,
        m_descriptor.sshPassword == V3FamilyDescriptor::SshPassword::SarnSsh ? &sarnSshPasswordCallback
                                                                             : &sshPasswordCallback,
        this, target.port);
    m_pending.append(client);
    // The current client is replaced only once the new one has its connection, so a failed attempt
    // leaves the existing session in place.
    connect(client, &SshClient::tcpConnected, this, [this, client] { adopt(client); });
    connect(client, &SshClient::authenticated, this, [this](const QString& serverVersion) {
        debugLog(QStringLiteral("auth"));
        debugLog(serverVersion);
        m_bloc.sinkSshAuthenticated(true);
    });
    connect(client, &SshClient::connectFailed, this, [this, client](const QString& error) {
        debugLog(QStringLiteral("Exception log: ") + error);
        m_bloc.sinkSshAuthenticated(false);
        m_bloc.sinkMessage(m_descriptor.sshFailureText);
        // A current client that fails stays in m_current; one that has not taken over is dropped.
        if (client != m_current)
            drop(client);
    });
    client->connectToHost();
}

// The newest client with a connection becomes current; the one it replaces goes.
void V3SshSession::adopt(SshClient* client)
{
    m_pending.removeAll(client);
    if (client == m_current)
        return; // a reconnection after the host-key prompt
    SshClient* replaced = m_current;
    m_current = client;
    if (replaced)
        drop(replaced);
}

void V3SshSession::drop(SshClient* client)
{
    m_pending.removeAll(client);
    client->close();
    // Deletion is deferred because drop() can run inside the client's own connectFailed signal.
    client->deleteLater();
}

void V3SshSession::close()
{
    m_closed = true;
    if (m_current)
        drop(m_current);
    m_current = nullptr;
    // The list is moved out first, because drop() removes entries from m_pending and would alter
    // the list being walked.
    for (const QPointer<SshClient>& client : std::exchange(m_pending, {}))
        if (client)
            drop(client);
}

void V3SshSession::sendCommandTerminalSsh(const QString& command)
{
    if (!m_current)
        return;
    if (m_descriptor.sshLogsCommand)
        debugLog(QStringLiteral("sendCommandTerminalSsh: ") + command);
    (void)run(command, Kind::Command);
}

void V3SshSession::sendCommandTerminalSshCheckTime()
{
    if (!m_current)
        return;
    (void)run(QStringLiteral("hwclock -u"), Kind::ClockCheck);
}

// Callers must check m_current first, as it is dereferenced here without a test.
QCoro::Task<> V3SshSession::run(QString command, Kind kind)
{
    QPointer<V3SshSession> self(this);
    // run() waits for the login; it resumes from the event loop, also when the client goes.
    auto request = m_current->run(command);
    const SshClient::ExecResult result = co_await request;
    // self is tested before anything else, since m_bloc and m_descriptor are members that go with
    // the session. A failed command pushes nothing.
    if (!self || !result.ok)
        co_return;
    const std::optional<QString> output = decodeStrict(result.output);
    if (!output)
        co_return;
    // The kind changes the logging and the save check only; both kinds push their output below.
    if (kind == Kind::ClockCheck) {
        debugLog(m_descriptor.sshClockLogPrefix + *output);
    } else {
        if (m_descriptor.sshOutputLogPrefix)
            debugLog(*m_descriptor.sshOutputLogPrefix + *output);
        // The match is case-sensitive and looks anywhere in the output.
        if (output->contains(QLatin1String("Delete")))
            m_bloc.sinkSaveInfoStatus(true);
    }
    m_bloc.sinkSshCmdResponse(*output);
}
