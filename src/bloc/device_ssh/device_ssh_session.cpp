#include "bloc/device_ssh/device_ssh_session.h"

#include "platform/debug_log.h"
#include "platform/shell_quote.h"
#include "platform/ssh_client.h"
#include "platform/utf8.h"
#include "utils/device_ssh.h"
#include "utils/ssh_password.h"

#include <QUrl>

#include <utility>

namespace {

// What the output box shows for a command that ran but whose output is not valid UTF-8.
const QString kUnreadableOutput
    = QStringLiteral("Lệnh đã chạy nhưng không đọc được kết quả (không phải UTF-8)");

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
    // The session before goes at once, whatever becomes of this one: a command tapped from now on
    // is meant for the device the page shows now.
    if (m_current)
        drop(m_current);
    const quint64 start = ++m_starts;
    const device_ssh::Target target = device_ssh::target(QUrl(deviceAddress).host());
    auto* client = new SshClient(target.host,
        m_values.password == DeviceSshValues::Password::SarnSsh ? &sarnSshPasswordCallback
                                                                : &sshPasswordCallback,
        this, target.port);
    m_current = client;
    // drop() disconnects a replaced client; these checks hold even if a report of it still arrives.
    connect(client, &SshClient::authenticated, this, [this, start](const QString& serverVersion) {
        if (!isCurrent(start))
            return;
        debugLog(QStringLiteral("auth"));
        debugLog(serverVersion);
        m_bloc.sinkSshAuthenticated(true);
    });
    connect(client, &SshClient::connectFailed, this, [this, client, start](const QString& error) {
        if (!isCurrent(start))
            return;
        debugLog(QStringLiteral("Exception log: ") + error);
        m_bloc.sinkSshAuthenticated(false);
        m_bloc.sinkMessage(m_values.failureText);
        // No device behind it: the page is left without a session.
        m_current = nullptr;
        drop(client);
    });
    client->connectToHost();
}

// A client that goes says nothing more to the page.
void DeviceSshSession::drop(SshClient* client)
{
    client->disconnect(this);
    client->close();
    client->deleteLater();
}

void DeviceSshSession::close()
{
    m_closed = true;
    if (m_current)
        drop(m_current);
    m_current = nullptr;
}

void DeviceSshSession::sendCommandTerminalSsh(const QString& command)
{
    runCommand(command, Kind::Command, false);
}

bool DeviceSshSession::sendSaveInfo(const QString& tester)
{
    return runCommand(saveInfoCommand(m_values, tester), Kind::Save, m_values.savePty);
}

bool DeviceSshSession::runCommand(const QString& command, Kind kind, bool withPty)
{
    if (!hasSession())
        return false;
    if (m_values.logsCommand)
        debugLog(QStringLiteral("sendCommandTerminalSsh: ") + command);
    (void)run(command, kind, withPty);
    return true;
}

void DeviceSshSession::sendCommandTerminalSshCheckTime()
{
    if (!hasSession())
        return;
    (void)run(QStringLiteral("hwclock -u"), Kind::ClockCheck);
}

// Without one (its connection failed), a command goes nowhere and the page says why.
bool DeviceSshSession::hasSession()
{
    if (m_current)
        return true;
    if (!m_closed)
        m_bloc.sinkMessage(m_values.failureText);
    return false;
}

QCoro::Task<> DeviceSshSession::run(QString command, Kind kind, bool withPty)
{
    QPointer<DeviceSshSession> self(this);
    const quint64 start = m_starts;
    // run() waits for the login; it resumes from the event loop, also when the client goes.
    auto request = m_current->run(command, withPty);
    const SshClient::ExecResult result = co_await request;
    // A start may have replaced the client between the command's end and this resume: what it
    // printed belongs to a device the page no longer shows.
    if (!self || !isCurrent(start))
        co_return;
    if (!result.ok) {
        // Its own client failed: the save that the box announced did not happen.
        if (kind == Kind::Save)
            m_bloc.sinkSshCmdResponse(m_values.failureText);
        co_return;
    }
    std::optional<QString> output = decodeUtf8Strict(result.output);
    if (!output) {
        // The command ran; say so rather than leave the box on what it showed before.
        debugLog(QStringLiteral("ssh output is not UTF-8: ") + command);
        m_bloc.sinkSshCmdResponse(kUnreadableOutput);
        co_return;
    }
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
