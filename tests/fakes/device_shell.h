#pragma once

#include "fakes/sshd_fixture.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// sshd where the device pages look for a device's SSH: on 127.0.0.2 beside the fake device, port
// 22 when it is free (else the pages' SSH target is moved to its port), logins as sshd's test user.
// Set sshd's shell first; false, with sshd's error() set, when it did not come up.
bool startBesideDevice(SshdFixture& sshd);
// The pages' SSH target moved to `sshd` (nothing moved when it has port 22).
void aimDeviceSsh(const SshdFixture& sshd);
// The pages' SSH back on the device's own port, with the user's own login name.
void releaseDeviceSsh();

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

    QStringList commands() const;
    void clearCommands() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SshdFixture> m_sshd;
    QString m_error;
};
