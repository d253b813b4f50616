// An SSH peer that takes the TCP connection and then stalls: the login fails after the
// deployment's request time-out, and the log says which stage never finished.

#include "entity/app_setting.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/xterm/terminal_session.h"
#include "page/xterm/xterm_page.h"
#include "platform/debug_log.h"
#include "platform/ssh_client.h"
#include "platform/store.h"
#include "widgets/router.h"
#include "widgets/terminal_widget.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Accepts every connection, writes `greeting` (nothing when empty) and then never answers.
class StalledPeer : public QTcpServer {
public:
    explicit StalledPeer(QByteArray greeting)
        : m_greeting(std::move(greeting))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                if (!m_greeting.isEmpty())
                    socket->write(m_greeting);
                ++m_accepted;
            }
        });
    }
    int accepted() const { return m_accepted; }

private:
    QByteArray m_greeting;
    int m_accepted = 0;
};

} // namespace

class TestSshHandshakeTimeout : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SshClient::setHandshakeTimeout({}); }

    void stalledStageIsNamed_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QString>("stage");
        QTest::newRow("silent after connect") << QByteArray() << QStringLiteral("server's banner");
        QTest::newRow("banner, then no key exchange")
            << QByteArray("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n") << QStringLiteral("key exchange");
    }

    void stalledStageIsNamed()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QString, stage);
        TestHome home;
        StalledPeer peer(greeting);
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        SshClient::setHandshakeTimeout([] { return 300; });
        DebugLogCapture log;
        SshClient client(
            QStringLiteral("127.0.0.1"), [] { return QStringLiteral("pw"); }, nullptr, peer.serverPort());
        QSignalSpy refused(&client, &SshClient::loginRefused);
        QSignalSpy failed(&client, &SshClient::connectFailed);
        auto pending = client.run(QStringLiteral("hwclock -u"));
        client.connectToHost();
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5'000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(peer.accepted(), 1);
        QCOMPARE(
            refused.first().at(0).toString(), QStringLiteral("SSH %1 timed out after 300 ms").arg(stage));
        QVERIFY2(log.contains(QStringLiteral("ssh 127.0.0.1:%1: no answer during the %2 within 300 ms")
                                  .arg(peer.serverPort())
                                  .arg(stage)),
            qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(client.state(), SshClient::State::Failed);
        // A command that waited for the login ends with it.
        bool done = false;
        SshClient::ExecResult result;
        QCoro::connect(std::move(pending), &client, [&](SshClient::ExecResult r) {
            result = std::move(r);
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!result.ok);
    }

    // Through start-up, the time-out is the deployment file's "[http] timeout_ms"; the terminal page
    // then stays at its two lines, as for any refused login.
    void terminalPageTakesTheDeploymentTimeout()
    {
        TestHome home;
        TestDeployment deployment({ { QStringLiteral("http/timeout_ms"), QStringLiteral("400") } });
        StalledPeer peer({});
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), peer.serverPort());
        DebugLogCapture log;
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        std::unique_ptr<MyApp> app = std::move(started.app);
        app->show();
        app->router()->go(QStringLiteral("/home/xterm"), QStringLiteral("127.0.0.1"));
        QPointer<XtermPage> page = app->findChild<XtermPage*>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.anyStartsWith(QStringLiteral("ssh login failed: SSH server's banner timed "
                                             "out after 400 ms")),
            5'000);
        QVERIFY(log.contains(
            QStringLiteral("ssh 127.0.0.1:%1: no answer during the server's banner within 400 ms")
                .arg(peer.serverPort())));
        page->terminal()->processPendingOutput();
        QCOMPARE(page->terminal()->lineText(0).trimmed(), QStringLiteral("Connecting..."));
        QCOMPARE(page->terminal()->lineText(1).trimmed(), QStringLiteral("Connected"));
        TerminalSession::setTargetForTests(QString(), 0);
        app.reset();
        store::closeAll();
    }
};

QTEST_MAIN(TestSshHandshakeTimeout)
#include "test_ssh_handshake_timeout.moc"
