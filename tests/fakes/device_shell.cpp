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
    QFile file(m_dir.filePath(QStringLiteral("commands")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void DeviceShell::clearCommands() const
{
    writeFile(m_dir.filePath(QStringLiteral("commands")), QString(), kShared);
}
