#include "bloc/device_ssh/device_ssh_session.h"

#include "platform/debug_log.h"
#include "platform/shell_quote.h"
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString saveInfoCommand(const DeviceSshValues& values, const QString& tester)
{
    if (!values.saveTakesTester)
        return values.saveCommand;
    return values.saveCommand + shellQuote(tester);
}

DeviceSshSession::DeviceSshSession(DeviceSshValues values, BlocSshCommands& bloc, QObject* parent)
    : QObject(parent)
    , m_values(std::move(values))
    , m_bloc(bloc)
{
}

DeviceSshSession::~DeviceSshSession() = default;

void DeviceSshSession::initTerminalSSH(const QString& deviceAddress)
{
    if (m_closed)
        return;
    if (m_values.logsInit)
        debugLog(QStringLiteral("initTerminalSSH"));
    const device_ssh::Target target = device_ssh::target(QUrl(deviceAddress).host());
    auto* client = new SshClient(target.host,
        m_values.password == DeviceSshValues::Password::SarnSsh ? &sarnSshPasswordCallback
                                                                : &sshPasswordCallback,
        this, target.port);
    m_pending.append(client);
    connect(client, &SshClient::tcpConnected, this, [this, client] { adopt(client); });
    connect(client, &SshClient::authenticated, this, [this](const QString& serverVersion) {
        debugLog(QStringLiteral("auth"));
        debugLog(serverVersion);
        m_bloc.sinkSshAuthenticated(true);
    });
    connect(client, &SshClient::connectFailed, this, [this, client](const QString& error) {
        debugLog(QStringLiteral("Exception log: ") + error);
        m_bloc.sinkSshAuthenticated(false);
        m_bloc.sinkMessage(m_values.failureText);
        if (client != m_current)
            drop(client);
    });
    client->connectToHost();
}

// The newest client with a connection becomes current; the one it replaces goes.
void DeviceSshSession::adopt(SshClient* client)
{
    m_pending.removeAll(client);
    if (client == m_current)
        return; // a reconnection after the host-key prompt
    SshClient* replaced = m_current;
    m_current = client;
    if (replaced)
        drop(replaced);
}

void DeviceSshSession::drop(SshClient* client)
{
    m_pending.removeAll(client);
    client->close();
    client->deleteLater();
}

void DeviceSshSession::close()
{
    m_closed = true;
    if (m_current)
        drop(m_current);
    m_current = nullptr;
    for (const QPointer<SshClient>& client : std::exchange(m_pending, {}))
        if (client)
            drop(client);
}

void DeviceSshSession::sendCommandTerminalSsh(const QString& command)
{
    runCommand(command, false);
}

void DeviceSshSession::sendSaveInfo(const QString& tester)
{
    runCommand(saveInfoCommand(m_values, tester), m_values.savePty);
}

void DeviceSshSession::runCommand(const QString& command, bool withPty)
{
    if (!m_current)
        return;
    if (m_values.logsCommand)
        debugLog(QStringLiteral("sendCommandTerminalSsh: ") + command);
    (void)run(command, Kind::Command, withPty);
}

void DeviceSshSession::sendCommandTerminalSshCheckTime()
{
    if (!m_current)
        return;
    (void)run(QStringLiteral("hwclock -u"), Kind::ClockCheck);
}

QCoro::Task<> DeviceSshSession::run(QString command, Kind kind, bool withPty)
{
    QPointer<DeviceSshSession> self(this);
    // run() waits for the login; it resumes from the event loop, also when the client goes.
    auto request = m_current->run(command, withPty);
    const SshClient::ExecResult result = co_await request;
    if (!self || !result.ok)
        co_return;
    std::optional<QString> output = decodeStrict(result.output);
    if (!output)
        co_return;
    if (withPty)
        output->replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // the terminal's line ends
    if (kind == Kind::ClockCheck) {
        debugLog(m_values.clockLogPrefix + *output);
    } else {
        if (m_values.outputLogPrefix)
            debugLog(*m_values.outputLogPrefix + *output);
        if (output->contains(QLatin1String("Delete")))
            m_bloc.sinkSaveInfoStatus(true);
    }
    m_bloc.sinkSshCmdResponse(*output);
}
