/*
 * Runs MqttClient against a mosquitto broker started by the fixture, and against plain TCP servers
 * where the peer has to be missing or silent. A test usually builds a client, attaches an EventLog
 * before connecting so that no signal is missed, waits for the connect coroutine with awaitTask,
 * and then checks what the calls returned or threw, which signals came and what the broker logged.
 * Client ids differ between tests because the broker's log is searched by id. A test may leave the
 * broker down; init brings it back before the next one.
 */
#include "fakes/await_task.h"
#include "fakes/mosquitto_fixture.h"
#include "fakes/test_env.h"
#include "platform/mqtt_client.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <mosquitto.h>

#include <functional>
#include <memory>

namespace {

// Records the client's signals in the order they come.
struct EventLog {
    // Messages are kept apart from events, so the log does not tell how a message and a signal
    // were ordered against each other.
    QStringList events;
    QList<MqttMessage> messages;
    explicit EventLog(MqttClient& client)
    {
        QObject::connect(&client, &MqttClient::connected, [this] { events << QStringLiteral("connected"); });
        QObject::connect(
            &client, &MqttClient::disconnected, [this] { events << QStringLiteral("disconnected"); });
        QObject::connect(&client, &MqttClient::autoReconnectStarted,
            [this] { events << QStringLiteral("reconnect-started"); });
        QObject::connect(&client, &MqttClient::autoReconnected,
            [this] { events << QStringLiteral("reconnect-completed"); });
        QObject::connect(&client, &MqttClient::subscribed,
            [this](const QString& topic) { events << QStringLiteral("subscribed ") + topic; });
        QObject::connect(
            &client, &MqttClient::messageReceived, [this](const MqttMessage& m) { messages << m; });
    }
};

// Publishes one retained message with plain libmosquitto, as another device on the broker would.
bool publishRetained(quint16 port, const QByteArray& topic, const QByteArray& payload)
{
    mosquitto* mosq = mosquitto_new("retainer", true, nullptr);
    // A failed connect skips the publish, and a false ok also skips the loop; the handle is
    // destroyed either way. An empty payload with the retain flag makes the broker drop the
    // topic's retained message.
    bool ok = mosquitto_connect(mosq, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS
        && mosquitto_publish(
               mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), 1, true)
            == MOSQ_ERR_SUCCESS;
    // This handle has no thread of its own, so network traffic moves only while mosquitto_loop
    // runs. The handshake and the QoS 1 exchange get at most about 20 x 50 ms = 1 s.
    for (int i = 0; ok && i < 20; ++i)
        mosquitto_loop(mosq, 50, 1);
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, 50, 1);
    mosquitto_destroy(mosq);
    return ok;
}

// The broker's "New client connected ... as <id> (p2, c1, k20...)" line for one client id.
QString connectLine(const MosquittoFixture& broker, const QString& clientId)
{
    const QStringList lines = broker.log().split(QLatin1Char('\n'));
    // The " (" after the id keeps half-creds from matching a line for half-creds-2. The first
    // match wins, so an id used for several connects gives the oldest line. No match gives an
    // empty string, which some tests wait to see change and others require.
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("New client connected"))
            && line.contains(QStringLiteral(" as ") + clientId + QStringLiteral(" (")))
            return line;
    return {};
}

// Connects the way a bloc does, then runs `after` in the resumed coroutine, refused or not.
QCoro::Task<void> connectThen(
    MqttClient* client, QString userName, QString password, std::function<void()> after)
{
    // The strings and the function are taken by value because the coroutine may go on after its
    // caller's arguments are gone. The guard notices a client deleted during the connect, for
    // instance by a slot on connected, and `after` is then skipped.
    QPointer<MqttClient> guard(client);
    // A refusal is swallowed, as the callers look at the client and its signals instead. The task
    // is local to the try block, so it is gone before `after` runs and perhaps deletes the client.
    try {
        QCoro::Task<void> connecting = client->connectToBroker(userName, password);
        co_await std::move(connecting);
    } catch (const MqttError&) {
    }
    if (guard)
        after();
}

} // namespace

class TestMqttClient : public QObject {
    Q_OBJECT
    TestHome m_home;
    std::unique_ptr<MosquittoFixture> m_broker;

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<MosquittoFixture>();
        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    }

    // Needed after tests that end with the broker killed, such as
    // dropWithoutReconnectIsADisconnect.
    void init()
    {
        if (!m_broker->isRunning())
            QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("anonymous") << QStringLiteral("anonymous");
        QTest::newRow("password") << QStringLiteral("password");
        QTest::newRow("tls") << QStringLiteral("tls");
    }

    // Connect, subscribe with its acknowledgement, publish and receive our own message back.
    void roundTrip()
    {
        QFETCH(QString, listener);
        quint16 port = m_broker->anonymousPort();
        QString user, password;
        // For the other two listeners user and password stay null, and no credentials are sent.
        if (listener == QStringLiteral("password")) {
            port = m_broker->passwordPort();
            user = m_broker->userName();
            password = m_broker->password();
        }
        if (listener == QStringLiteral("tls"))
            port = m_broker->tlsPort();
        // The id carries the listener's name, so the disconnect line looked for at the end belongs
        // to this row.
        MqttClient client(QStringLiteral("127.0.0.1"), port, QStringLiteral("rt-") + listener);
        if (listener == QStringLiteral("tls")) {
            client.setSecure(true);
            client.setTrustedCaFile(m_broker->caFile());
        }
        client.setKeepAlivePeriod(20);
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker(user, password));
        QVERIFY(client.isConnected());
        QCOMPARE(log.events, QStringList { QStringLiteral("connected") });

        QVERIFY(client.subscribe(QStringLiteral("h2/d/1234"), 1));
        // Publishing has to wait for this: the broker passes a message on only to subscriptions it
        // already holds.
        QTRY_VERIFY(log.events.contains(QStringLiteral("subscribed h2/d/1234")));
        // The à takes two bytes in UTF-8, so the comparison below also checks how publishText
        // encodes the text.
        const QString text = QStringLiteral("{\"id\":1234, \"opcode\":28, \"data\":0} xin chào");
        QVERIFY(client.publishText(QStringLiteral("h2/d/1234"), text) > 0);
        QTRY_COMPARE(log.messages.size(), 1);
        QCOMPARE(log.messages[0].topic, QStringLiteral("h2/d/1234"));
        QCOMPARE(log.messages[0].payload, text.toUtf8());
        QCOMPARE(log.messages[0].qos, 1);
        QCOMPARE(log.messages[0].retain, false);

        // A burst: many packets in few reads (and TLS records), more than one readiness signal
        // reads at once; none may be left behind or reordered.
        constexpr int burst = 300;
        for (int i = 0; i < burst; ++i)
            client.publishText(QStringLiteral("h2/d/1234"), QString::number(i));
        // The first message is still in the list, hence 301 entries, with number i at index i + 1:
        // "0" at 1 and "299" at 300.
        QTRY_COMPARE(log.messages.size(), burst + 1);
        for (int i = 0; i < burst; ++i)
            QCOMPARE(log.messages[i + 1].payload, QByteArray::number(i));

        // State and signal change inside this call, so both are checked without waiting. The
        // broker writes its log in its own time and needs the QTRY below.
        client.disconnectFromBroker();
        QVERIFY(!client.isConnected());
        QCOMPARE(log.events.last(), QStringLiteral("disconnected"));
        // A DISCONNECT was sent: the broker saw a clean end, not a dropped socket.
        QTRY_VERIFY(m_broker->log().contains(
            QStringLiteral("Client rt-") + listener + QStringLiteral(" disconnected.")));
    }

    // Retained messages delivered at subscription carry the flag; payload bytes are not decoded.
    void retainedMessageAndRawBytes()
    {
        // The length is given because the literal holds a zero byte, where the constructor would
        // otherwise stop after two bytes. 0xFF does not occur in UTF-8, so these bytes would not
        // survive a trip through QString.
        const QByteArray bytes("\xC3\xA9\x00\xFF", 4);
        // Has to come before the subscription: only a message the broker already stores is
        // delivered with the retain flag set.
        QVERIFY(publishRetained(m_broker->anonymousPort(), "tarn/retained", bytes));
        MqttClient client(
            QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("retain-reader"));
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        QVERIFY(client.subscribe(QStringLiteral("tarn/#"), 2));
        QTRY_COMPARE(log.messages.size(), 1);
        QCOMPARE(log.messages[0].topic, QStringLiteral("tarn/retained"));
        QCOMPARE(log.messages[0].payload, bytes);
        QVERIFY(log.messages[0].retain);
        QCOMPARE(log.messages[0].qos, 1); // delivered at the lower of the publish and subscribe QoS
        // Left in place, the bytes would be handed to later matching subscriptions on this broker,
        // such as the "#" in the next test.
        QVERIFY(publishRetained(m_broker->anonymousPort(), "tarn/retained", QByteArray())); // clear it
    }

    // A filter is sent if it is not empty, # stands alone in the last level, + fills a whole
    // level, the QoS is 0 to 2 and the same filter is not subscribed yet. That last check goes by
    // the text alone: a/+/c is refused at QoS 1 after QoS 0, while # is sent although it covers
    // a/+/c.
    void subscribeSendsOnlyValidNewTopics()
    {
        MqttClient client(
            QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("sub-rules"));
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        struct Case {
            QString topic;
            int qos;
            bool sent;
        };
        // The order matters: the third case is a duplicate only because the first was sent.
        const QList<Case> cases = {
            { QStringLiteral("a/+/c"), 0, true },
            { QStringLiteral("#"), 1, true },
            { QStringLiteral("a/+/c"), 1, false }, // already subscribed
            { QString(), 1, false },
            { QStringLiteral("a/#/b"), 1, false },
            { QStringLiteral("a+"), 1, false },
            { QStringLiteral("x/#y"), 1, false },
            { QStringLiteral("ok/topic"), 3, false },
            { QStringLiteral("ok/topic"), -1, false },
        };
        for (const Case& c : cases)
            QVERIFY2(client.subscribe(c.topic, c.qos) == c.sent, qPrintable(c.topic));
        QTRY_COMPARE(log.events.filter(QRegularExpression(QStringLiteral("^subscribed "))).size(), 2);
        // Both expected acknowledgements are in; this leaves time for a third, which must not
        // come.
        QTest::qWait(200);
        QCOMPARE(log.events,
            (QStringList { QStringLiteral("connected"), QStringLiteral("subscribed a/+/c"),
                QStringLiteral("subscribed #") }));
        // The client is still connected, so it is the topic that makes publishText throw:
        // wildcards are for filters, and a publish needs a topic name.
        QVERIFY_THROWS_EXCEPTION(MqttError, client.publishText(QStringLiteral("a/+/c"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(MqttError, client.publishText(QString(), QStringLiteral("x")));
        client.disconnectFromBroker();
    }

    // Nothing is queued for later: without a connection both calls fail at once.
    void withoutConnectionFailsAtOnce()
    {
        MqttClient never(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("never"));
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, never.publishText(QStringLiteral("a"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(MqttNotConnectedError, never.subscribe(QStringLiteral("a"), 1));
        // A client that never tried to connect has nothing to report on disconnect.
        QSignalSpy spy(&never, &MqttClient::disconnected);
        never.disconnectFromBroker();
        QCOMPARE(spy.count(), 0);

        MqttClient client(
            QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("after-disc"));
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        QVERIFY(client.subscribe(QStringLiteral("after/disc"), 1));
        client.disconnectFromBroker();
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, client.publishText(QStringLiteral("after/disc"), QStringLiteral("x")));
        // Throws even though the ended session had this topic. In a live session a second
        // subscribe to the same topic returns false instead.
        QVERIFY_THROWS_EXCEPTION(MqttNotConnectedError, client.subscribe(QStringLiteral("after/disc"), 1));
        // Reconnected, the topic may be subscribed again: the old set went with the session.
        test_support::awaitTask(client.connectToBroker());
        QVERIFY(client.subscribe(QStringLiteral("after/disc"), 1));
        client.disconnectFromBroker();
    }

    void wrongPasswordIsRefused()
    {
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->passwordPort(), QStringLiteral("wrong-pw"));
        client.setConnectTries(3, 2000);
        EventLog log(client);
        QVERIFY_THROWS_EXCEPTION(MqttConnectError,
            test_support::awaitTask(
                client.connectToBroker(m_broker->userName(), QStringLiteral("not-the-password"))));
        // The caller learns of the refusal from the exception alone: the state is back at
        // Disconnected and no signal has been sent.
        QCOMPARE(client.state(), MqttConnectionState::Disconnected);
        QVERIFY(log.events.isEmpty());
        // The status text names the reason but must not show the password that was tried.
        QVERIFY(client.connectionStatusText().startsWith(QStringLiteral("disconnected")));
        QVERIFY(client.connectionStatusText().contains(QStringLiteral("refused")));
        QVERIFY(!client.connectionStatusText().contains(QStringLiteral("not-the-password")));
        // The failed client reports its disconnect when the caller ends it.
        client.disconnectFromBroker();
        QCOMPARE(log.events, QStringList { QStringLiteral("disconnected") });
    }

    // Credentials go out only when both are given: a user name alone is not sent.
    void userNameWithoutPasswordSendsNeither()
    {
        MqttClient client(
            QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("half-creds"));
        test_support::awaitTask(client.connectToBroker(QStringLiteral("tester"), QString()));
        // The anonymous listener lets the client in with or without a name, so the broker's log
        // has to decide: its connect line carries u'<name>' when a user name was sent.
        QTRY_VERIFY(!connectLine(*m_broker, QStringLiteral("half-creds")).isEmpty());
        QVERIFY(!connectLine(*m_broker, QStringLiteral("half-creds")).contains(QStringLiteral("u'")));
        client.disconnectFromBroker();

        // On the password listener the same half pair is refused, because the broker receives no
        // credentials at all.
        MqttClient locked(
            QStringLiteral("127.0.0.1"), m_broker->passwordPort(), QStringLiteral("half-creds-2"));
        locked.setConnectTries(1, 2000);
        QVERIFY_THROWS_EXCEPTION(MqttConnectError,
            test_support::awaitTask(locked.connectToBroker(m_broker->userName(), QString())));
    }

    void tlsWithUnknownCaIsRefused()
    {
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->tlsPort(), QStringLiteral("tls-unknown"));
        client.setSecure(true);
        client.setTrustedCaFile(m_broker->unknownCaFile());
        // Allows three tries of 3 s each. Ending in under 3 s shows that a failed certificate
        // check is neither repeated nor left to run into the timeout.
        client.setConnectTries(3, 3000);
        QElapsedTimer clock;
        clock.start();
        // TLS fails before any MQTT packet is exchanged, so this is a socket error, unlike a wrong
        // password, which the broker itself refuses.
        QVERIFY_THROWS_EXCEPTION(MqttSocketError, test_support::awaitTask(client.connectToBroker()));
        QVERIFY(clock.elapsed() < 3000); // gave up at the first try
        QVERIFY(!client.isConnected());
        // Gives the broker time to log a CONNECT, so that an empty result means none came.
        QTest::qWait(100);
        QVERIFY(connectLine(*m_broker, QStringLiteral("tls-unknown")).isEmpty());
    }

    // The tool's own default trusts only the system store, which does not hold the test CA.
    void tlsDefaultsToTheSystemStore()
    {
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->tlsPort(), QStringLiteral("tls-system"));
        client.setSecure(true);
        client.setConnectTries(1, 3000);
        QVERIFY_THROWS_EXCEPTION(MqttSocketError, test_support::awaitTask(client.connectToBroker()));
    }

    void badSettingsArePlainErrors_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("keep-alive libmosquitto refuses") << QStringLiteral("keepalive");
        // TLS that cannot be set up must not turn into a plain connection.
        QTest::newRow("missing CA file") << QStringLiteral("cafile");
    }

    // A bad setting is neither kind of connect failure, and nothing connects.
    void badSettingsArePlainErrors()
    {
        QFETCH(QString, setting);
        // The port is that of the plain listener: a client that fell back from TLS after failing
        // to load the CA file would get through here and run into the first QFAIL.
        MqttClient client(
            QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("bad-") + setting);
        if (setting == QStringLiteral("keepalive"))
            client.setKeepAlivePeriod(2);
        if (setting == QStringLiteral("cafile")) {
            client.setSecure(true);
            client.setTrustedCaFile(m_home.path() + QStringLiteral("/no-such-ca.crt"));
        }
        // The two specific kinds are caught ahead of the general MqttError, which would otherwise
        // take them too. Reaching the empty last handler is the passing way out.
        try {
            test_support::awaitTask(client.connectToBroker());
            QFAIL("connected with a setting that cannot work");
        } catch (const MqttConnectError&) {
            QFAIL("reported as a connect error");
        } catch (const MqttSocketError&) {
            QFAIL("reported as a socket error");
        } catch (const MqttError&) {
        }
        QCOMPARE(client.state(), MqttConnectionState::Disconnected);
        QTest::qWait(100);
        QVERIFY(connectLine(*m_broker, QStringLiteral("bad-") + setting).isEmpty());
    }

    void nothingListeningIsASocketError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Read before close, because serverPort gives 0 once the server no longer listens.
        const quint16 port = probe.serverPort();
        probe.close();
        MqttClient client(QStringLiteral("127.0.0.1"), port, QStringLiteral("nobody"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(MqttSocketError, test_support::awaitTask(client.connectToBroker()));
        QVERIFY(clock.elapsed() < 2000);
    }

    // A peer that takes the connection but never acknowledges: every try times out, then a
    // connect error.
    void unansweredConnectTriesThreeTimes()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> accepted;
        // Takes each connection and keeps it open without a reply, so the client meets a peer that
        // is there but silent. Every try opens a connection of its own, which the count of 3 below
        // relies on.
        connect(&silent, &QTcpServer::newConnection, [&] {
            while (silent.hasPendingConnections())
                accepted << silent.nextPendingConnection();
        });
        MqttClient client(QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("silent"));
        // Three tries of 300 ms make 900 ms. The check below asks for 850, which leaves room for
        // timers that fire a little early.
        client.setConnectTries(3, 300);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(MqttConnectError, test_support::awaitTask(client.connectToBroker()));
        QVERIFY(clock.elapsed() >= 850);
        QCOMPARE(accepted.size(), 3);
        QCOMPARE(client.state(), MqttConnectionState::Disconnected);
    }

    // Deleting a client while its connect waits must neither crash nor leave the caller hanging.
    void deletedWhileConnecting()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        auto* client
            = new MqttClient(QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("doomed"));
        // The 5 s a try may take are far more than the 100 ms waited below, so the client is
        // deleted in the middle of its first try.
        client->setConnectTries(3, 5000);
        QCoro::Task<void> task = client->connectToBroker();
        QTest::qWait(100);
        // The task outlives the client. The waiting coroutine has to be ended by the deletion, and
        // whoever awaits the task then gets a MqttConnectError instead of waiting for good.
        delete client;
        QVERIFY_THROWS_EXCEPTION(MqttConnectError, test_support::awaitTask(std::move(task)));
    }

    void protocolLevelReachesTheBroker_data()
    {
        // Passed as int, so the enum needs no metatype registration; the test casts it back. In
        // the broker's connect line p1 means MQTT 3.1 and p2 means 3.1.1.
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("marker");
        QTest::newRow("3.1") << int(MqttProtocolVersion::V31) << QStringLiteral("(p1,");
        QTest::newRow("3.1.1") << int(MqttProtocolVersion::V311) << QStringLiteral("(p2,");
    }

    void protocolLevelReachesTheBroker()
    {
        QFETCH(int, version);
        QFETCH(QString, marker);
        const QString id = QStringLiteral("level-") + QString::number(version);
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), id);
        // Holds only as long as a test that changes the default also puts it back.
        QCOMPARE(client.protocolVersion(), MqttProtocolVersion::V31); // the process-wide default
        client.setProtocolVersion(MqttProtocolVersion(version));
        client.setKeepAlivePeriod(20);
        test_support::awaitTask(client.connectToBroker());
        QTRY_VERIFY(!connectLine(*m_broker, id).isEmpty());
        const QString line = connectLine(*m_broker, id);
        QVERIFY2(line.contains(marker), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("c1, k20")), qPrintable(line)); // clean session, keep-alive
        client.disconnectFromBroker();
    }

    void processWideDefaultLevel()
    {
        // A client takes the default when it is constructed and keeps it: `later` still reports
        // 3.1.1 after the default went back to 3.1. The reset comes before the check, so a failing
        // comparison cannot leave 3.1.1 behind for other tests.
        MqttClient::setDefaultProtocolVersion(MqttProtocolVersion::V311);
        MqttClient later(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("later"));
        MqttClient::setDefaultProtocolVersion(MqttProtocolVersion::V31);
        QCOMPARE(later.protocolVersion(), MqttProtocolVersion::V311);
    }

    // Broker killed and brought back: the client reconnects by itself and says so in order.
    void reconnectsAfterBrokerRestart()
    {
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("phoenix"));
        client.setAutoReconnect(true);
        client.setReconnectBackoff(200, 1000);
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        m_broker->kill();
        // These are connected and reconnect-started: with automatic reconnection on, a drop is not
        // reported as disconnected.
        QTRY_COMPARE(log.events.size(), 2);
        QCOMPARE(client.state(), MqttConnectionState::Reconnecting);
        // While reconnecting, the client counts as not connected: the text is refused, not kept
        // for later.
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, client.publishText(QStringLiteral("a"), QStringLiteral("x")));
        QTest::qWait(700); // a few failed tries while the broker is down
        QVERIFY(m_broker->start());
        // Four events in all also show that failed tries are silent. Only the one that succeeds
        // adds to the log, with connected first and reconnect-completed after it.
        QTRY_COMPARE_WITH_TIMEOUT(log.events.size(), 4, 10000);
        QCOMPARE(log.events,
            (QStringList { QStringLiteral("connected"), QStringLiteral("reconnect-started"),
                QStringLiteral("connected"), QStringLiteral("reconnect-completed") }));
        QVERIFY(client.isConnected());
        QVERIFY(client.publishText(QStringLiteral("phoenix/up"), QStringLiteral("x")) > 0);
        client.disconnectFromBroker();
        QCOMPARE(log.events.last(), QStringLiteral("disconnected"));
    }

    // The housekeeping timer sends the pings: an idle connection outlives its keep-alive period.
    void keepAliveHoldsAnIdleConnection()
    {
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("idle"));
        client.setKeepAlivePeriod(5); // libmosquitto's smallest
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        // With a period of 5 s that limit is 7.5 s, so a client that sent nothing would be past it
        // when the 8 s are over.
        QTest::qWait(8000); // the broker drops a silent client after 1.5 periods
        QVERIFY(client.isConnected());
        QCOMPARE(log.events, QStringList { QStringLiteral("connected") });
        QVERIFY(!m_broker->log().contains(QStringLiteral("Client idle has exceeded timeout")));
        // Seeing the ping itself rules out that the connection lasted only because the broker was
        // slow to drop it. This needs a broker that logs single packets.
        QVERIFY(m_broker->log().contains(QStringLiteral("Received PINGREQ from idle")));
        client.disconnectFromBroker();
    }

    // Without automatic reconnection a dropped connection is simply the end of it.
    void dropWithoutReconnectIsADisconnect()
    {
        // setAutoReconnect is not called on this client, so the test also fixes that reconnection
        // is off by default.
        MqttClient client(QStringLiteral("127.0.0.1"), m_broker->anonymousPort(), QStringLiteral("mortal"));
        EventLog log(client);
        test_support::awaitTask(client.connectToBroker());
        m_broker->kill();
        QTRY_COMPARE(
            log.events, (QStringList { QStringLiteral("connected"), QStringLiteral("disconnected") }));
        QCOMPARE(client.state(), MqttConnectionState::Disconnected);
        // Leaves time for a late reconnect or a second disconnected, neither of which may come.
        // The broker stays down from here; init starts it for the next test.
        QTest::qWait(300);
        QCOMPARE(log.events.size(), 2);
    }
    // A caller may end or delete the client from inside its signals and in the coroutine a
    // connect resumes: the client must not touch what that freed (the fault shows under
    // AddressSanitizer), nor recurse when a disconnected slot disconnects again.
    void callerEndsTheClientFromInsideItsCallbacks_data()
    {
        // `refused` chooses the listener and the password, `where` the callback in which the
        // client is ended, and `deleteIt` whether it is deleted or disconnected twice. "resumed"
        // stands for the code that connectThen runs after its co_await.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("refused, disconnect twice after resuming") << true << "resumed" << false;
        QTest::newRow("refused, delete after resuming") << true << "resumed" << true;
        QTest::newRow("refused, disconnect again in disconnected") << true << "disconnected" << false;
        QTest::newRow("refused, delete in disconnected") << true << "disconnected" << true;
        QTest::newRow("accepted, disconnect twice in connected") << false << "connected" << false;
        QTest::newRow("accepted, delete in connected") << false << "connected" << true;
        QTest::newRow("accepted, disconnect twice after resuming") << false << "resumed" << false;
        QTest::newRow("accepted, delete in messageReceived") << false << "message" << true;
        QTest::newRow("accepted, disconnect twice in messageReceived") << false << "message" << false;
    }
    void callerEndsTheClientFromInsideItsCallbacks()
    {
        QFETCH(bool, refused);
        QFETCH(QString, where);
        QFETCH(bool, deleteIt);
        // A QPointer because the client may go away inside a callback. It turns null then, which
        // act, the resumed lambda and the final checks rely on.
        QPointer<MqttClient> client = new MqttClient(QStringLiteral("127.0.0.1"),
            refused ? m_broker->passwordPort() : m_broker->anonymousPort(), QStringLiteral("ender"));
        client->setConnectTries(refused ? 2 : 1, 2000);
        int disconnects = 0;
        bool acted = false;
        // Works once per row. In the "disconnected" rows act runs in the slot that its own
        // disconnects trigger, and without the flag it would call itself without end.
        const auto act = [&] {
            if (acted)
                return;
            acted = true;
            if (deleteIt) {
                // A plain delete, not deleteLater, so the client is gone while its own signal or
                // the resumed coroutine is still being worked through.
                delete client.data();
                return;
            }
            client->disconnectFromBroker();
            // The call above emits disconnected, and a slot on it could have deleted the client.
            if (client)
                client->disconnectFromBroker();
        };
        connect(client, &MqttClient::disconnected, this, [&] {
            ++disconnects;
            if (where == QLatin1String("disconnected"))
                act();
        });
        if (where == QLatin1String("connected"))
            connect(client, &MqttClient::connected, this, act);
        // The chain that leads to a message: connected subscribes, subscribed publishes, and the
        // client's own text comes back as messageReceived, which runs act.
        if (where == QLatin1String("message")) {
            connect(client, &MqttClient::connected, this,
                [&] { client->subscribe(QStringLiteral("tarn/ender"), 1); });
            connect(client, &MqttClient::subscribed, this,
                [&] { client->publishText(QStringLiteral("tarn/ender"), QStringLiteral("x")); });
            connect(client, &MqttClient::messageReceived, this, act);
        }
        // In the accepted rows the password is null, so the user name passed below is not sent
        // either and the anonymous listener takes the client.
        const QString password = refused ? QStringLiteral("not-the-password") : QString();
        test_support::awaitTask(connectThen(client, m_broker->userName(), password, [&] {
            if (where == QLatin1String("resumed"))
                act();
            else if (refused && client)
                client->disconnectFromBroker(); // what the "disconnected" rows react to
        }));
        // In the "message" rows the acknowledgement and the message may come after the connect has
        // finished, so act can still be outstanding here.
        QTRY_VERIFY(acted);
        QTest::qWait(200); // let queued notifier and timer events run against the ended client
        QCOMPARE(client.isNull(), deleteIt);
        if (!client)
            return;
        QCOMPARE(client->state(), MqttConnectionState::Disconnected);
        // One disconnected for each disconnectFromBroker, nested ones included.
        QCOMPARE(disconnects, where == QLatin1String("disconnected") ? 3 : 2);
        // Deleted while the locals that its slots refer to are still alive.
        delete client.data();
    }
};

QTEST_GUILESS_MAIN(TestMqttClient)
#include "test_mqtt_client.moc"
