#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// OpenSSH's sshd on 127.0.0.1 (or another loopback address), in the foreground, with a host key and a
// configuration made at test time and a dedicated test user (created once, never root) that logs in with a
// password. Needs root: skipReason() says why it cannot run otherwise.
class SshdFixture {
public:
    SshdFixture();
    ~SshdFixture();
    SshdFixture(const SshdFixture&) = delete;
    SshdFixture& operator=(const SshdFixture&) = delete;

    // Empty when the fixture can run here.
    static QString skipReason();

    // Where sshd listens; set before start(). The address is 127.0.0.1 unless set; a preferred
    // port (22 beside a fake device on 127.0.0.2) is tried first, then free ports.
    void setListenAddress(const QString& address) { m_address = address; }
    void setPreferredPort(quint16 port) { m_preferredPort = port; }
    QString listenAddress() const { return m_address; }

    // Starts sshd on a free port (or on the port of an earlier start) and waits until it listens.
    bool start();
    void stop();
    // Every login runs this command in place of the user's shell (on the session's
    // pseudo-terminal, if any); set before start().
    void setForceCommand(const QString& command) { m_forceCommand = command; }

    // A device shell as the forced command (set before start()): every command is recorded with
    // whether its standard input was a terminal, and answered with the output set for the
    // longest prefix it begins with (nothing when none matches). Like docker, a command that
    // begins with "docker exec -it" refuses without a terminal: "the input device is not a
    // TTY" on standard error, exit status 1.
    struct ShellCall {
        QString command;
        bool terminal = false;
    };
    bool useRecordingShell();
    void setShellAnswer(const QString& commandPrefix, const QByteArray& output);
    QList<ShellCall> shellCalls() const;
    // Forgets the calls and the answers.
    void resetShell();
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
    QString m_address = QStringLiteral("127.0.0.1");
    quint16 m_preferredPort = 0;
    quint16 m_port = 0;
    QString m_password;
    QString m_error;
    int m_keyGeneration = 0;
    QByteArray m_log;
    QString m_forceCommand;
    std::unique_ptr<QTemporaryDir> m_shellDir;
    int m_answers = 0;
};
