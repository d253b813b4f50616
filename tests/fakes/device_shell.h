#pragma once

#include "fakes/sshd_fixture.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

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
