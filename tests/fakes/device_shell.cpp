#include "fakes/device_shell.h"

#include "platform/ssh_client.h"
#include "utils/device_ssh.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The test user runs the script: it reads it and appends to the record.
constexpr auto kShared
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther;
constexpr auto kRunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadOther | QFileDevice::ExeOther;

bool writeFile(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return QFile::setPermissions(path, permissions);
}

// The client ports of the password logins in sshd's log: one per connection a page logged in on.
QSet<QString> loginPorts(const QString& log)
{
    static const QRegularExpression accepted(
        QStringLiteral("Accepted password for \\S+ from \\S+ port (\\d+)"));
    QSet<QString> ports;
    for (auto match = accepted.globalMatch(log); match.hasNext();)
        ports.insert(match.next().captured(1));
    return ports;
}

} // namespace

QString slowShellLine()
{
    const int most = qEnvironmentVariableIntValue("TARN_SLOW_DEVICE_SHELL");
    if (most <= 0)
        return {};
    return QStringLiteral("d=$(( $(od -An -N2 -tu2 /dev/urandom) % ") + QString::number(most)
        + QStringLiteral(" )); sleep \"$(printf '%d.%03d' $((d / 1000)) $((d % 1000)))\"\n");
}

bool startBesideDevice(SshdFixture& sshd)
{
    sshd.setListenAddress(QStringLiteral("127.0.0.2"));
    sshd.setPreferredPort(22);
    if (!sshd.start())
        return false;
    SshClient::setUserNameForTests(sshd.user());
    if (sshd.port() != device_ssh::kPort)
        qInfo("port 22 of 127.0.0.2 is taken: sshd listens on %d", sshd.port());
    aimDeviceSsh(sshd);
    return true;
}

void aimDeviceSsh(const SshdFixture& sshd)
{
    device_ssh::testing::setTarget(QString(), sshd.port() != device_ssh::kPort ? sshd.port() : 0);
}

void releaseDeviceSsh()
{
    device_ssh::testing::setTarget(QString(), 0);
    SshClient::setUserNameForTests(QString());
}

DeviceShell::~DeviceShell()
{
    releaseDeviceSsh();
}

bool DeviceShell::start(const QString& savePrefix, const QString& clock, const QString& saved)
{
    if (!m_dir.isValid() || !QFile::setPermissions(m_dir.path(), kRunnable)) {
        m_error = QStringLiteral("no directory for the device shell");
        return false;
    }
    const QString script = m_dir.filePath(QStringLiteral("device.sh"));
    if (!writeFile(script,
            QStringLiteral("#!/bin/sh\n"
                           "%5%1"
                           "case \"$SSH_ORIGINAL_COMMAND\" in\n"
                           "  'hwclock -u') printf '%s\\n' '%2' ;;\n"
                           "  %3*) printf '%s' '%4' ;;\n"
                           "esac\n")
                .arg(m_record.scriptLines(), clock, savePrefix, saved, slowShellLine()),
            kRunnable)) {
        m_error = QStringLiteral("cannot write the device shell");
        return false;
    }
    clearCommands();
    m_sshd = std::make_unique<SshdFixture>();
    m_sshd->setForceCommand(script);
    if (!startBesideDevice(*m_sshd)) {
        m_error = m_sshd->error();
        return false;
    }
    return true;
}

void DeviceShell::aimPagesHere() const
{
    if (m_sshd)
        aimDeviceSsh(*m_sshd);
}

QStringList DeviceShell::commands() const
{
    return m_sshd ? m_record.commands(*m_sshd) : QStringList();
}

void DeviceShell::clearCommands()
{
    m_record.clear(m_sshd.get());
}

QString ShellRecord::scriptLines() const
{
    // $SSH_CLIENT is "address port 22": its second word names the connection.
    return QStringLiteral("set -- $SSH_CLIENT\n"
                          "printf '%s %s\\n' \"$2\" \"$SSH_ORIGINAL_COMMAND\" >> '%1'\n")
        .arg(m_path);
}

QStringList ShellRecord::commands(SshdFixture& sshd) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A login since the clear whose port an earlier one had used is a connection of this case.
    const QSet<QString> logins = loginPorts(sshd.log().mid(m_logAtClear));
    QStringList commands;
    for (const QString& line :
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString port = line.left(space);
        if (m_earlierLogins.contains(port) && !logins.contains(port))
            continue;
        commands << line.mid(space + 1);
    }
    return commands;
}

void ShellRecord::clear(SshdFixture* sshd)
{
    // A page sends a command only on a channel that sshd's session process has confirmed, and
    // sshd logs the login before it starts that process: every connection an earlier case could
    // still run a command on is in the log by now.
    const QString log = sshd ? sshd->log() : QString();
    m_earlierLogins = loginPorts(log);
    m_logAtClear = log.size();
    writeFile(m_path, QString(), kShared);
}
