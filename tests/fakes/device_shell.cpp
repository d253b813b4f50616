#include "fakes/device_shell.h"

#include "platform/ssh_client.h"
#include "utils/device_ssh.h"

#include <QFile>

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

} // namespace

DeviceShell::~DeviceShell()
{
    device_ssh::testing::setTarget(QString(), 0);
    SshClient::setUserNameForTests(QString());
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
                           "printf '%s\\n' \"$SSH_ORIGINAL_COMMAND\" >> %1/commands\n"
                           "case \"$SSH_ORIGINAL_COMMAND\" in\n"
                           "  'hwclock -u') printf '%s\\n' '%2' ;;\n"
                           "  %3*) printf '%s' '%4' ;;\n"
                           "esac\n")
                .arg(m_dir.path(), clock, savePrefix, saved),
            kRunnable)) {
        m_error = QStringLiteral("cannot write the device shell");
        return false;
    }
    clearCommands();
    m_sshd = std::make_unique<SshdFixture>();
    m_sshd->setListenAddress(QStringLiteral("127.0.0.2"));
    m_sshd->setPreferredPort(22);
    m_sshd->setForceCommand(script);
    if (!m_sshd->start()) {
        m_error = m_sshd->error();
        return false;
    }
    SshClient::setUserNameForTests(m_sshd->user());
    aimPagesHere();
    return true;
}

void DeviceShell::aimPagesHere() const
{
    if (m_sshd)
        device_ssh::testing::setTarget(QString(), m_sshd->port() != device_ssh::kPort ? m_sshd->port() : 0);
}

QStringList DeviceShell::commands() const
{
    QFile file(m_dir.filePath(QStringLiteral("commands")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void DeviceShell::clearCommands() const
{
    writeFile(m_dir.filePath(QStringLiteral("commands")), QString(), kShared);
}
