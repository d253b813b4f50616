/*
 * Builds all that a throwaway mosquitto broker needs and runs it as a child process. Construction
 * does the slow work inside one temporary directory: two CAs, a server certificate, a password
 * file, three ports and the configuration. Its result is kept in m_prepared, without which start()
 * refuses. Until the first start(), setPasswordListener() may rewrite the password file and the
 * configuration. start() relies on launch(), which polls the three ports until all accept, and
 * only the first start may move to other ports. kill() leaves the directory alone, so a later
 * start() runs on the same files.
 */
#include "fakes/mosquitto_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

// Binding port 0 makes the system pick an unused port; the result is 0 when the bind fails. The
// probe closes on return, so the number is a reservation for nobody: another process can bind it
// before the broker does.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A bare TCP connect without any MQTT exchange, so it works alike for the plain, password and TLS
// listeners.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

MosquittoFixture::MosquittoFixture(const QString& globalConfig, bool logPackets)
    : m_password(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_prepared = prepare(globalConfig, logPackets);
}

// Ends the broker while its directory still exists; the keys, passwords and log are removed
// afterwards, with m_dir.
MosquittoFixture::~MosquittoFixture()
{
    kill();
}

// Runs a tool with m_dir as its working directory, which is why callers pass bare file names such
// as ca.key. A timeout, a crash and a nonzero exit code all count as failure; errorString() is
// added to the output because a program that could not be started prints nothing.
bool MosquittoFixture::run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error
            = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

bool MosquittoFixture::prepare(const QString& globalConfig, bool logPackets)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    const QString openssl = QStringLiteral("openssl");
    // -nodes leaves the keys unencrypted, so neither the signing step nor the broker stops to ask
    // for a passphrase.
    const QStringList ecKey = { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };
    auto makeCa = [&](const QString& name, const QString& subject) {
        return run(openssl,
            QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ecKey
                + QStringList { QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".crt"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), subject });
    };
    // Clients check the address they connect to against these names. The file is closed before the
    // signing step below, so that openssl reads it complete.
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // The order matters: the signing step needs ca.crt, ca.key and server.csr from the steps
    // before it. The chain stops at the first failure, so m_error names the tool that failed.
    if (!makeCa(QStringLiteral("ca"), QStringLiteral("/CN=Tarn Test CA"))
        || !makeCa(QStringLiteral("other-ca"), QStringLiteral("/CN=Tarn Unknown CA"))
        || !run(openssl,
            QStringList { QStringLiteral("req") } + ecKey
                + QStringList { QStringLiteral("-keyout"), QStringLiteral("server.key"),
                    QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1") })
        || !run(openssl,
            { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext") })
        || !writePasswords())
        return false;

    // Coming after the slow openssl runs, this shortens the time in which another process can take
    // a chosen port.
    pickPorts();

    m_globalConfig = globalConfig;
    m_logPackets = logPackets;
    return writeConfig();
}

void MosquittoFixture::pickPorts()
{
    m_anonymousPort = freePort();
    m_passwordPort = freePort();
    m_tlsPort = freePort();
    // Each probe is closed before the next one opens, so the system may hand out the same number
    // twice; the three listeners need different ones.
    while (m_passwordPort == m_anonymousPort)
        m_passwordPort = freePort();
    while (m_tlsPort == m_anonymousPort || m_tlsPort == m_passwordPort)
        m_tlsPort = freePort();
}

// -c creates the file anew, so after setPasswordListener() the earlier user can no longer log in.
// The password stays the one generated at construction.
bool MosquittoFixture::writePasswords()
{
    return run(QStringLiteral("mosquitto_passwd"),
        { QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("passwords"), m_userName, m_password });
}

// Refuses once start() has been tried, since a running broker would not see the rewritten files.
bool MosquittoFixture::setPasswordListener(const QString& user, quint16 preferredPort)
{
    if (!m_prepared || m_started)
        return false;
    m_userName = user;
    {
        QTcpServer probe;
        // A preferred port that equals one of the other two listeners' ports, or that cannot be
        // bound, is passed over, and the port from pickPorts() stays.
        if (preferredPort != m_anonymousPort && preferredPort != m_tlsPort
            && probe.listen(QHostAddress::LocalHost, preferredPort)) {
            m_passwordPort = preferredPort;
            m_preferredPasswordPort = true;
        }
    }
    return writePasswords() && writeConfig();
}

bool MosquittoFixture::writeConfig()
{
    const QString& globalConfig = m_globalConfig;
    const bool logPackets = m_logPackets;
    // Run as ourselves: as root mosquitto would otherwise switch to its own user, which cannot
    // read this private directory.
    const passwd* me = getpwuid(geteuid());
    const QString user = me ? QString::fromLocal8Bit(me->pw_name) : QStringLiteral("root");
    const QString dir = m_dir.path();
    // With per_listener_settings, each allow_anonymous and password_file applies to the listener
    // above it, so the order of these lines is part of their meaning. The last arg() call fills %6
    // and %7 together, so a percent sign in globalConfig is not taken for a place marker.
    const QString config = QStringLiteral("user %1\n"
                                          "per_listener_settings true\n"
                                          "persistence false\n"
                                          "log_dest file %2/broker.log\n"
                                          "%7\n"
                                          "connection_messages true\n"
                                          "%6\n"
                                          "listener %3 127.0.0.1\n"
                                          "allow_anonymous true\n"
                                          "listener %4 127.0.0.1\n"
                                          "allow_anonymous false\n"
                                          "password_file %2/passwords\n"
                                          "listener %5 127.0.0.1\n"
                                          "allow_anonymous true\n"
                                          "cafile %2/ca.crt\n"
                                          "certfile %2/server.crt\n"
                                          "keyfile %2/server.key\n")
                               .arg(user, dir)
                               .arg(m_anonymousPort)
                               .arg(m_passwordPort)
                               .arg(m_tlsPort)
                               .arg(globalConfig,
                                   logPackets ? QStringLiteral("log_type all")
                                              : QStringLiteral("log_type error\nlog_type warning\n"
                                                               "log_type notice\nlog_type information\n"
                                                               "log_type subscribe\nlog_type unsubscribe"));
    QFile conf(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // conf is flushed and closed as it leaves scope, so the file is complete before launch() hands
    // it to mosquitto.
    conf.write(config.toUtf8());
    return true;
}

bool MosquittoFixture::start()
{
    if (!m_prepared)
        return false;
    if (isRunning())
        return true;
    // Only the first start may change ports, because clients of a later one expect to reconnect
    // where they were. m_started is set before launching, so a failed start counts too.
    const bool first = !m_started;
    m_started = true;
    // A port found free can be taken by a test running beside this one before the broker binds
    // it: the first start then takes new free ports (the preferred password port included,
    // through the seam) and tries again.
    for (int attempt = 0;; ++attempt) {
        if (launch())
            return true;
        // Attempts run from 0 to 3, so at most four launches; a failure other than a taken port is
        // reported at once.
        if (!first || attempt == 3 || !m_error.contains(QLatin1String("Address already in use")))
            return false;
        kill();
        m_preferredPasswordPort = false;
        pickPorts();
        if (!writeConfig())
            return false;
    }
}

// Success means that all three listeners accepted a connection in the same pass.
bool MosquittoFixture::launch()
{
    const qsizetype logBefore = log().size(); // the lines of this launch follow
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/sbin/mosquitto"),
        { QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf")) });
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("mosquitto did not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (!isRunning()) {
            m_error
                = QStringLiteral("mosquitto exited: ") + QString::fromLocal8Bit(m_process.readAll()) + log();
            return false;
        }
        if (accepts(m_anonymousPort) && accepts(m_passwordPort) && accepts(m_tlsPort))
            return true;
        // A taken port ends the wait early. Looking only past logBefore keeps the same message
        // from an earlier launch out of it, and the error set below carries the log text that
        // start() searches.
        if (log().mid(logBefore).contains(QLatin1String("Address already in use")))
            break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("mosquitto did not listen in time: ") + log();
    return false;
}

void MosquittoFixture::kill()
{
    if (!isRunning())
        return;
    m_process.kill();
    // Waiting lets QProcess register the exit; until then isRunning() stays true and start() would
    // return without launching.
    m_process.waitForFinished(5000);
}

// Empty while the broker has not yet created the file, as when launch() first measures it.
QString MosquittoFixture::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("broker.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
