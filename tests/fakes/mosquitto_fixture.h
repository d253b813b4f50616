#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private mosquitto broker on 127.0.0.1 for one test: an anonymous listener, a listener that
// wants the generated user and password, and a TLS listener whose CA and certificate are made at
// construction. The ports stay the same across kill() and start(), so clients can reconnect.
class MosquittoFixture {
public:
    // `globalConfig` is added to the generated configuration before the listeners (a load test
    // lifts the per-client queue limits there). Without `logPackets` the log keeps connections,
    // subscriptions ("<client id> <qos> <topic>") and errors but not every packet, so a flood does not turn
    // into log writing.
    explicit MosquittoFixture(const QString& globalConfig = {}, bool logPackets = true);
    ~MosquittoFixture();
    MosquittoFixture(const MosquittoFixture&) = delete;
    MosquittoFixture& operator=(const MosquittoFixture&) = delete;

    // Before the first start: the password listener takes `user` and listens on `port` when that
    // port is free now (as the cloud broker's 18083), else on a free one; passwordPort() tells.
    bool setPasswordListener(const QString& user, quint16 preferredPort);

    // Starts the broker and waits until every listener accepts; false (see errorString) otherwise.
    bool start();
    // Ends the broker at once (SIGKILL), as a crash or a pulled cable would.
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    quint16 anonymousPort() const { return m_anonymousPort; }
    quint16 passwordPort() const { return m_passwordPort; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    // A CA that signed nothing the broker presents.
    QString unknownCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.crt")); }

    // The broker's log so far (connection lines name the protocol: "p1" 3.1, "p2" 3.1.1).
    QString log() const;
    QString errorString() const { return m_error; }

private:
    bool prepare(const QString& globalConfig, bool logPackets);
    bool writePasswords();
    void pickPorts();
    bool writeConfig();
    bool launch();
    bool run(const QString& program, const QStringList& arguments);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_anonymousPort = 0;
    quint16 m_passwordPort = 0;
    quint16 m_tlsPort = 0;
    QString m_userName = QStringLiteral("tester");
    QString m_password;
    QString m_globalConfig;
    bool m_logPackets = true;
    bool m_started = false;
    bool m_preferredPasswordPort = false;
    QString m_error;
    bool m_prepared = false;
};
