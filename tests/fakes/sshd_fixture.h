#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// OpenSSH's sshd on 127.0.0.1, in the foreground, with a host key and a configuration made at
// test time and a dedicated test user (created once, never root) that logs in with a password.
// Needs root: skipReason() says why it cannot run otherwise.
class SshdFixture {
public:
    SshdFixture();
    ~SshdFixture();
    SshdFixture(const SshdFixture&) = delete;
    SshdFixture& operator=(const SshdFixture&) = delete;

    // Empty when the fixture can run here.
    static QString skipReason();

    // Starts sshd on a free port (or on the port of an earlier start) and waits until it listens.
    bool start();
    void stop();
    // Stops sshd and starts it again on the same port with a newly generated host key.
    bool restartWithNewHostKey();

    quint16 port() const { return m_port; }
    QString user() const;
    QString password() const { return m_password; }
    // SHA-256 fingerprint of the current host key, in the trust prompt's form.
    QString hostKeyFingerprint() const;
    QString error() const { return m_error; }
    QString directory() const { return m_dir.path(); }
    // Everything sshd wrote since it started (its debug log, connection children included).
    QString log();

private:
    bool ensureUser();
    bool generateHostKey();
    bool writeConfig();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_sshd;
    quint16 m_port = 0;
    QString m_password;
    QString m_error;
    int m_keyGeneration = 0;
    QByteArray m_log;
};
