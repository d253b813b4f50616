#pragma once

#include "fakes/sshd_fixture.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

// sshd where the device pages look for a device's SSH: on 127.0.0.2 beside the fake device, port
// 22 when it is free (else the pages' SSH target is moved to its port), logins as sshd's test user.
// Set sshd's shell first; false, with sshd's error() set, when it did not come up.
bool startBesideDevice(SshdFixture& sshd);
// The pages' SSH target moved to `sshd` (nothing moved when it has port 22).
void aimDeviceSsh(const SshdFixture& sshd);
// The pages' SSH back on the device's own port, with the user's own login name.
void releaseDeviceSsh();

// For a forced command's script: a line that waits a random time of up to TARN_SLOW_DEVICE_SHELL
// milliseconds, as a loaded machine may before the shell gets to run; empty when it is unset. A
// suite run with it shows whether a case relies on the shell having run by the time it looks.
QString slowShellLine();

// What a forced command's script was given, kept in a file: one line per command, naming its
// connection by the client's port. A page of an earlier case may have left a command under way
// whose shell runs only once the next case has cleared the record; reading leaves out what a
// connection sshd had logged in before the clear ran, so each case reads only its own commands.
class ShellRecord {
public:
    explicit ShellRecord(QString path)
        : m_path(std::move(path))
    {
    }

    // The script's lines that append the command it was given.
    QString scriptLines() const;
    // What was recorded since the last clear, in the order the shells recorded it.
    QStringList commands(SshdFixture& sshd) const;
    void clear(SshdFixture* sshd);

private:
    QString m_path;
    // The client ports of the logins sshd had logged by the last clear, and the log's length then.
    QSet<QString> m_earlierLogins;
    qsizetype m_logAtClear = 0;
};

// A device's shell for the device pages' SSH: sshd on 127.0.0.2 beside the fake device (port 22
// when it is free, else the pages' SSH target is moved to its port) whose forced command records
// every command it is given, answers "hwclock -u" with the clock text and a command starting
// with the save prefix with the save text. Logins use the test user (SshClient's test name).
class DeviceShell {
public:
    DeviceShell() = default;
    ~DeviceShell();
    DeviceShell(const DeviceShell&) = delete;
    DeviceShell& operator=(const DeviceShell&) = delete;

    // False, with error() set, when sshd did not come up.
    bool start(const QString& savePrefix, const QString& clock, const QString& saved);
    QString error() const { return m_error; }
    QString password() const { return m_sshd ? m_sshd->password() : QString(); }
    // The pages' SSH target back to this shell, after a test moved it.
    void aimPagesHere() const;

    // What the shell was given since the last clearCommands() (see ShellRecord).
    QStringList commands() const;
    void clearCommands();

private:
    QTemporaryDir m_dir;
    ShellRecord m_record { m_dir.filePath(QStringLiteral("commands")) };
    std::unique_ptr<SshdFixture> m_sshd;
    QString m_error;
};
