/*
 * Drives SshClient against a running sshd, from the login through commands and shells to the end
 * of the connection. One SshdFixture serves the whole class, while each test starts with a fresh
 * TestHome and no trust prompt handler, so recorded host keys do not pass from test to test.
 * Commands are coroutines that await() finishes from the event loop; longer channels are watched
 * through Collected and signal spies. client() only builds a client, and loggedIn() or
 * connectToHost() has to follow before a command can succeed. Two tests use a plain QTcpServer
 * instead, for a closed port and for a server that says nothing.
 */
#include "fakes/sshd_fixture.h"
#include "fakes/test_env.h"
#include "platform/known_hosts.h"
#include "platform/ssh_client.h"
#include "platform/trust_prompt.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <optional>

namespace {

// Runs a client coroutine to its end from the test's event loop.
template <typename T> std::optional<T> await(QCoro::Task<T> task, int timeoutMs = 15'000)
{
    std::optional<T> result;
    // The result arrives through the event loop, which qWaitFor() keeps running until the value is
    // there or the time is up.
    QCoro::connect(
        std::move(task), QCoreApplication::instance(), [&](T value) { result = std::move(value); });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    // Empty if the task did not end in time. Callers check the optional first, so a command that
    // hangs shows as a failed check.
    return result;
}

// Output of a channel, both streams as they came.
struct Collected {
    QByteArray all;
    // Set by finished() and by failed(), so a wait on it ends either way; the test then looks at
    // failure to tell the two apart.
    bool ended = false;
    // Set by finished() alone. It stays empty when the channel failed, which keeps "no status"
    // apart from status 0.
    std::optional<int> exitStatus;
    QString failure;

    explicit Collected(SshChannel* channel)
    {
        QObject::connect(channel, &SshChannel::output, [this](const QByteArray& d, bool) { all += d; });
        QObject::connect(channel, &SshChannel::finished, [this](int status) {
            ended = true;
            exitStatus = status;
        });
        QObject::connect(channel, &SshChannel::failed, [this](const QString& why) {
            ended = true;
            failure = why;
        });
    }
};

} // namespace

class TestSshClient : public QObject {
    Q_OBJECT

    SshdFixture* m_sshd = nullptr;
    // Renewed for each test. The known hosts file lies under its documents directory, so a new
    // home also means that no host key is recorded yet.
    std::unique_ptr<TestHome> m_home;

    // A null password stands for the server's own; an empty but non-null one is passed on as it
    // is. If asked is given, it counts how often the client calls for the password. The client
    // returned is not connected yet.
    std::unique_ptr<SshClient> client(QString password = {}, int* asked = nullptr)
    {
        if (password.isNull())
            password = m_sshd->password();
        return std::make_unique<SshClient>(
            QStringLiteral("127.0.0.1"),
            [password, asked] {
                if (asked)
                    ++*asked;
                return password;
            },
            nullptr, m_sshd->port());
    }

    // The spy is in place before connectToHost(), so the signal cannot be missed. It waits for a
    // new signal: a client that is already logged in would run into the timeout and give false.
    bool loggedIn(SshClient& c)
    {
        QSignalSpy authenticated(&c, &SshClient::authenticated);
        if (c.state() == SshClient::State::Idle)
            c.connectToHost();
        return authenticated.wait(15'000);
    }

private slots:
    void initTestCase()
    {
        // A skip here skips the whole class. m_sshd is then still null, which the delete in
        // cleanupTestCase() accepts.
        if (const QString why = SshdFixture::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_sshd = new SshdFixture;
        QVERIFY2(m_sshd->start(), qPrintable(m_sshd->error()));
        // Set once for the class, since client() passes no user name to the clients it builds.
        SshClient::setUserNameForTests(m_sshd->user());
    }

    void cleanupTestCase() { delete m_sshd; }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Drops the handler of an earlier test. The one set in
        // changedHostKeyRefusesUntilTheTechnicianSaysReplaced() refers to local variables that are
        // gone once that test ends.
        trust_prompt::setHandler({});
    }

    void cleanup() { m_home.reset(); }

    void passwordLoginReportsEachStepAndTheServerVersion()
    {
        int asked = 0;
        auto c = client({}, &asked);
        QSignalSpy tcp(c.get(), &SshClient::tcpConnected);
        QSignalSpy authenticated(c.get(), &SshClient::authenticated);
        c->connectToHost();
        QCOMPARE(asked, 0); // the password is asked when the login is tried, not before
        QVERIFY(authenticated.wait(15'000));
        QCOMPARE(tcp.count(), 1);
        QCOMPARE(asked, 1);
        // The signal carries the server's version line as its first argument, and serverVersion()
        // has to give the same text afterwards.
        const QString version = authenticated.first().first().toString();
        QVERIFY2(version.startsWith(QStringLiteral("SSH-2.0-OpenSSH")), qPrintable(version));
        QCOMPARE(c->serverVersion(), version);
        QVERIFY(c->isAuthenticated());
    }

    void execMergesBothStreamsInArrivalOrder()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        // The pauses fix the order of arrival. The two streams are separate on the server, so
        // without them a line on stderr could overtake one on stdout and the comparison below
        // would depend on chance.
        const auto result = await(c->run(QStringLiteral(
            "echo one; sleep 0.2; echo two >&2; sleep 0.2; echo three; sleep 0.2; echo vier >&2; "
            "exit 3")));
        QVERIFY(result);
        // A command that exits with 3 is still ok: the flag says that it ran to its end and its
        // status came back, not that it succeeded.
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(result->output, QByteArray("one\ntwo\nthree\nvier\n"));
        QCOMPARE(result->exitStatus, 3);
    }

    void execAskedBeforeLoginRunsOnceLoggedIn()
    {
        auto c = client();
        // Asked before the client even connects, and again while it connects.
        auto early = c->run(QStringLiteral("echo early"));
        c->connectToHost();
        // The event loop has not run since connectToHost(), so the login cannot be complete. Both
        // commands therefore have to wait inside the client and go out after it.
        auto during = c->run(QStringLiteral("printf 'ü%s' during"));
        const auto first = await(std::move(early));
        const auto second = await(std::move(during));
        QVERIFY(first && second);
        QCOMPARE(first->output, QByteArray("early\n"));
        // The ü comes back as the same two bytes only if the command text was sent as UTF-8.
        QCOMPARE(second->output, QStringLiteral("üduring").toUtf8());
        QVERIFY(c->isAuthenticated());
    }

    void execWithAndWithoutPseudoTerminal()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        // The second argument asks for a pseudo-terminal; left out, the command runs without one
        // and tty says so.
        const auto withPty = await(c->run(QStringLiteral("tty"), true));
        const auto withoutPty = await(c->run(QStringLiteral("tty")));
        QVERIFY(withPty && withoutPty);
        QVERIFY2(withPty->output.startsWith("/dev/pts/"), withPty->output.constData());
        QCOMPARE(withoutPty->output, QByteArray("not a tty\n"));
        // A pseudo-terminal runs the command on a terminal: an interactive command sees "xterm-256color".
        const auto term = await(c->run(QStringLiteral("echo $TERM; stty size"), true));
        QVERIFY(term);
        // The terminal turns each newline into \r\n. stty prints rows before columns, so this is a
        // terminal of 80 columns and 24 rows, the size run() uses as it is given none.
        QCOMPARE(term->output, QByteArray("xterm-256color\r\n24 80\r\n"));
    }

    void severalChannelsRunAtOnce()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        // Asked in the order slow, middle, fast, while order collects them as they end. Commands
        // run one after the other would give slow first; only channels that run side by side give
        // the reverse.
        auto slow = c->run(QStringLiteral("sleep 0.6; echo slow"));
        auto middle = c->run(QStringLiteral("sleep 0.3; echo middle"));
        auto fast = c->run(QStringLiteral("echo fast"));
        QStringList order;
        for (auto* task : { &slow, &middle, &fast }) {
            QCoro::connect(std::move(*task), this,
                [&order](SshClient::ExecResult r) { order << QString::fromUtf8(r.output.trimmed()); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 15'000);
        QCOMPARE(order, (QStringList { "fast", "middle", "slow" }));
    }

    void shellOnPseudoTerminalFollowsWindowChanges()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        // Columns come first here and in windowChange(), but stty prints rows first: 100 by 30 is
        // read back as "30 100", and 132 by 43 as "43 132".
        SshChannel* shell = c->shell(100, 30);
        Collected out(shell);
        QSignalSpy started(shell, &SshChannel::started);
        shell->write("stty size\n"); // written before the shell runs: kept, then sent
        QVERIFY(started.wait(10'000));
        // Searched for rather than compared, because the terminal also shows the prompt and echoes
        // what was typed.
        QTRY_VERIFY_WITH_TIMEOUT(out.all.contains("30 100"), 10'000);

        shell->windowChange(132, 43);
        shell->write("stty size; echo $TERM\n");
        QTRY_VERIFY_WITH_TIMEOUT(out.all.contains("43 132"), 10'000);
        QVERIFY(out.all.contains("xterm-256color"));

        shell->write("exit 0\n");
        QTRY_VERIFY_WITH_TIMEOUT(out.ended, 10'000);
        QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
        QCOMPARE(out.exitStatus, std::optional<int>(0));
        QVERIFY(c->isAuthenticated()); // the shell's end leaves the connection up
    }

    void inputLargerThanThePeersWindowGoesOutWhole()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        constexpr int size = 5'000'000; // more than the server's channel window
        // head stops by itself after the given number of bytes, so the test need not close the
        // input. If a single byte were lost, head would go on waiting, finished() would not come
        // and the wait below would run out.
        SshChannel* counter = c->exec(QStringLiteral("head -c %1 | wc -c").arg(size));
        Collected out(counter);
        QByteArray input(size, 'x');
        for (int i = 0; i < size; i += 4096)
            input[i] = '\n';
        counter->write(input);
        QTRY_VERIFY_WITH_TIMEOUT(out.ended, 30'000);
        QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
        QCOMPARE(out.all.trimmed(), QByteArray::number(size));
    }

    void wrongPasswordIsRefusedAndPendingCommandsFail()
    {
        int asked = 0;
        auto c = client(QStringLiteral("not-the-password"), &asked);
        QSignalSpy refused(c.get(), &SshClient::loginRefused);
        QSignalSpy authenticated(c.get(), &SshClient::authenticated);
        QSignalSpy failedToConnect(c.get(), &SshClient::connectFailed);
        // Queued before the login is tried. Its failure is what ends the wait below, so a refusal
        // that left queued commands waiting would show as an empty result.
        auto pending = c->run(QStringLiteral("echo never"));
        c->connectToHost();
        const auto result = await(std::move(pending));
        QVERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY(result->output.isEmpty());
        // A refused password is reported by loginRefused alone. connectFailed stays silent, since
        // the connection itself did come about.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(authenticated.count(), 0);
        QCOMPARE(failedToConnect.count(), 0);
        // The callback is called once: the client does not try again by itself after a refusal.
        QCOMPARE(asked, 1);
        // Once refused, later commands fail at once and quietly.
        const auto later = await(c->run(QStringLiteral("echo later")));
        QVERIFY(later && !later->ok && later->output.isEmpty());
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("closedPort");
        QTest::newRow("refused port") << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("no host") << QString() << false;
        QTest::newRow("unresolvable name") << QStringLiteral("no-such-host.invalid") << false;
    }

    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(bool, closedPort);
        // Only a filler for the rows without a closed port: they have no address to connect to, so
        // the port does not matter.
        int port = 22;
        if (closedPort) {
            QTcpServer probe;
            // Port 0 lets the system pick a free port. Its number is kept for the client after the
            // probe has gone.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        } // closed again here: nothing listens on it
        SshClient c(
            host, [] { return QString(); }, nullptr, port);
        QSignalSpy failed(&c, &SshClient::connectFailed);
        QSignalSpy tcp(&c, &SshClient::tcpConnected);
        QSignalSpy refused(&c, &SshClient::loginRefused);
        // Waits for a login that does not come. It has to end with the failed connection instead
        // of staying open.
        auto pending = c.run(QStringLiteral("true"));
        c.connectToHost();
        QVERIFY(failed.wait(15'000));
        QVERIFY(!failed.first().first().toString().isEmpty());
        // Neither TCP nor the login was reached, so connectFailed is the only signal of the three
        // and it carries a reason that is not empty.
        QCOMPARE(tcp.count(), 0);
        QCOMPARE(refused.count(), 0);
        const auto result = await(std::move(pending));
        QVERIFY(result && !result->ok);
    }

    void silentServerNeverBlocksTheEventLoop()
    {
        // Accepts TCP and then says nothing: the client waits without holding the loop.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        SshClient c(
            QStringLiteral("127.0.0.1"), [] { return QString(); }, nullptr, silent.serverPort());
        QSignalSpy tcp(&c, &SshClient::tcpConnected);
        c.connectToHost();
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QVERIFY(tcp.wait(5'000));
        // Timer events come only while the loop is free. Twenty ticks of 10 ms need about 200 ms,
        // so a client that held the loop while it waited for the server would keep the count down.
        QTRY_VERIFY(ticks >= 20);
        // TCP is up, but without a word from the server the state is still Connecting. close() has
        // to work from here too, in the middle of the handshake.
        QCOMPARE(c.state(), SshClient::State::Connecting);
        c.close();
        QCOMPARE(c.state(), SshClient::State::Closed);
    }

    void firstConnectionRecordsTheHostKey()
    {
        QVERIFY(!QFile::exists(known_hosts::filePath()));
        auto c = client();
        QVERIFY(loggedIn(*c));
        const auto recorded = known_hosts::recorded(QStringLiteral("127.0.0.1"), m_sshd->port());
        QVERIFY(recorded);
        // The key is recorded without a question: no handler is set in this test, and the login
        // still succeeds.
        QCOMPARE(recorded->fingerprint(), m_sshd->hostKeyFingerprint());
        QCOMPARE(recorded->type, QStringLiteral("ssh-ed25519"));
        QVERIFY(known_hosts::filePath().startsWith(m_home->documents()));
    }

    void changedHostKeyRefusesUntilTheTechnicianSaysReplaced()
    {
        {
            // This login records the old key that later connections are compared with. The block
            // lets go of the client before the server restarts with another key.
            auto first = client();
            QVERIFY(loggedIn(*first));
        }
        const QString oldFingerprint = m_sshd->hostKeyFingerprint();
        QVERIFY(m_sshd->restartWithNewHostKey());
        const QString newFingerprint = m_sshd->hostKeyFingerprint();
        QVERIFY(oldFingerprint != newFingerprint);

        QList<trust_prompt::Question> asked;
        bool answer = false;
        // Keeps each question and answers from the variable, so the same handler says no in the
        // first round and yes once answer is changed.
        trust_prompt::setHandler([&](trust_prompt::Question q) -> QCoro::Task<bool> {
            asked << q;
            co_return answer;
        });

        // "no": refused, nothing recorded, the waiting command fails.
        {
            auto c = client();
            QSignalSpy changed(c.get(), &SshClient::hostKeyChanged);
            QSignalSpy authenticated(c.get(), &SshClient::authenticated);
            auto pending = c->run(QStringLiteral("echo no"));
            c->connectToHost();
            const auto result = await(std::move(pending));
            QVERIFY(result && !result->ok);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.first().at(0).toString(), oldFingerprint);
            QCOMPARE(changed.first().at(1).toString(), newFingerprint);
            QCOMPARE(authenticated.count(), 0);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().kind, trust_prompt::Question::Kind::HostKey);
            QCOMPARE(asked.first().host, QStringLiteral("127.0.0.1"));
            QCOMPARE(asked.first().port, int(m_sshd->port()));
            QCOMPARE(asked.first().recordedFingerprint, oldFingerprint);
            QCOMPARE(asked.first().newFingerprint, newFingerprint);
            // A "no" must leave the old key in place. Had the new one been recorded already, the
            // next connection would pass without a question.
            QCOMPARE(known_hosts::recorded(QStringLiteral("127.0.0.1"), m_sshd->port())->fingerprint(),
                oldFingerprint);
        }

        // "yes": recorded, retried, logged in; the command asked meanwhile runs.
        answer = true;
        auto c = client();
        QSignalSpy authenticated(c.get(), &SshClient::authenticated);
        auto pending = c->run(QStringLiteral("echo replaced"));
        c->connectToHost();
        const auto result = await(std::move(pending));
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(result->output, QByteArray("replaced\n"));
        // The retry happens inside the client: the test called connectToHost() once and sees one
        // login, although the first attempt met the changed key.
        QCOMPARE(authenticated.count(), 1);
        // One question from the refused round and one from this round; the retry does not ask
        // again.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(known_hosts::recorded(QStringLiteral("127.0.0.1"), m_sshd->port())->fingerprint(),
            newFingerprint);

        // And the next connection is quiet again.
        auto again = client();
        QVERIFY(loggedIn(*again));
        QCOMPARE(asked.size(), 2);
    }

    void droppingTheClientMidCommandIsSafe()
    {
        auto doomed = client();
        QVERIFY(loggedIn(*doomed));
        auto task = doomed->run(QStringLiteral("sleep 5"));
        // Gives the command time to start on the server, so that the client goes away while it is
        // running and not while it is still queued.
        QTest::qWait(200);
        doomed.reset();
        // The task outlives its client and must still finish, with ok false. A coroutine left
        // hanging would give an empty result here.
        const auto result = await(std::move(task));
        QVERIFY(result && !result->ok);
    }

    void theEndOfTheConnectionEndsTheShell_data()
    {
        QTest::addColumn<bool>("byPeer");
        QTest::newRow("closed here") << false;
        QTest::newRow("dropped by the peer") << true;
    }

    void theEndOfTheConnectionEndsTheShell()
    {
        QFETCH(bool, byPeer);
        auto c = client();
        QVERIFY(loggedIn(*c));
        SshChannel* shell = c->shell(80, 24);
        Collected out(shell);
        QSignalSpy closed(c.get(), &SshClient::closed);
        // Waits until the shell runs, so that the kill written below has a shell to read it.
        QVERIFY(QSignalSpy(shell, &SshChannel::started).wait(10'000));
        if (byPeer)
            shell->write("kill -9 $PPID\n"); // the shell's parent is the server's side of this connection
        else
            c->close();
        QTRY_VERIFY_WITH_TIMEOUT(out.ended, 10'000);
        // A connection that ends under a running shell reaches the channel as failed() with a
        // reason, whichever side ended it, and not as a normal finish.
        QVERIFY(!out.failure.isEmpty());
        // Exactly one closed signal in both rows: neither close() nor the loss of the peer may
        // report the end twice.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10'000);
        QCOMPARE(c->state(), SshClient::State::Closed);
        shell->write("too late\n"); // dropped, no crash
        // A command asked after the end fails at once. It is not queued for a login that will not
        // come.
        const auto after = await(c->run(QStringLiteral("true")));
        QVERIFY(after && !after->ok);
    }

    void keepAliveEveryTenSeconds()
    {
        auto c = client();
        QVERIFY(loggedIn(*c));
        // The log is shared by all tests of the class, so keep-alives sent earlier are counted
        // first and taken off below.
        const int before = m_sshd->log().count(QStringLiteral("keepalive@openssh.com"));
        // Two intervals of ten seconds and one second to spare, hence at least two messages. A
        // shorter wait could end before the second.
        QTest::qWait(21'000);
        const int sent = m_sshd->log().count(QStringLiteral("keepalive@openssh.com")) - before;
        QVERIFY2(sent >= 2, qPrintable(QString::number(sent)));
        const auto result = await(c->run(QStringLiteral("echo alive")));
        QVERIFY(result && result->ok);
    }
};

QTEST_GUILESS_MAIN(TestSshClient)
#include "test_ssh_client.moc"
