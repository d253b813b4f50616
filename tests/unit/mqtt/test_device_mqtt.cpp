/*
 * Tests the device side of the MQTT code in three layers: the JSON command texts, the checks on
 * device id and broker address, and DeviceMqttConnection against a mosquitto broker. The
 * connection reports through four callbacks, which makeConnection turns into numbers in m_states,
 * so a test reads a connection's history as a list of integers. Further evidence comes from the
 * captured debug log, the broker's log and a second client listening on the broker. One broker
 * serves the whole class and is started again before a test if it is down.
 */
#include "bloc/device_mqtt/device_mqtt_connection.h"
#include "bloc/device_mqtt/mqtt_device_command.h"
#include "fakes/await_task.h"
#include "fakes/mosquitto_fixture.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/mqtt_client.h"
#include "utils/global_variable.h"
#include "utils/util.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// A second client on the broker that records what reaches "h2/d/#".
struct Subscriber {
    MqttClient client;
    QList<MqttMessage> messages;
    // Waits until the broker has acknowledged the subscription. A message published earlier would
    // not reach this client, so a Subscriber has to exist before the code under test publishes.
    explicit Subscriber(quint16 port)
        : client(QStringLiteral("127.0.0.1"), port, QStringLiteral("listener"))
    {
        QObject::connect(
            &client, &MqttClient::messageReceived, [this](const MqttMessage& m) { messages << m; });
        test_support::awaitTask(client.connectToBroker());
        bool acknowledged = false;
        // Connected before subscribe is called, so the acknowledgement cannot slip by unseen.
        QObject::connect(&client, &MqttClient::subscribed, [&acknowledged] { acknowledged = true; });
        client.subscribe(QStringLiteral("h2/d/#"), 1);
        QTRY_VERIFY(acknowledged);
    }
};

// Counts lines, not hits: a line that holds the text twice counts once.
int countLines(const QString& log, const QString& text)
{
    return int(log.split(QLatin1Char('\n')).filter(text).size());
}

// The system picks a free port, and the server gives it up when it goes out of scope, after its
// number was read. A connect to it is then refused, as long as no other process takes the port
// meanwhile.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestDeviceMqtt : public QObject {
    Q_OBJECT
    TestHome m_home;
    std::unique_ptr<MosquittoFixture> m_broker;
    // 1 connected, 0 disconnected, 2 reconnecting, 3 reconnected, in the order the callbacks came.
    QList<int> m_states;

    // The callbacks are given by position, so their order here fixes which number means what. They
    // write to m_states through `this`, and the list is cleared first so that a test starts
    // without the states of an earlier one.
    std::unique_ptr<DeviceMqttConnection> makeConnection()
    {
        m_states.clear();
        return std::make_unique<DeviceMqttConnection>(DeviceMqttCallbacks {
            [this] { m_states << 1; },
            [this] { m_states << 0; },
            [this] { m_states << 2; },
            [this] { m_states << 3; },
        });
    }

    // The last field is the line the connection logs when it really starts a connect, so counting
    // that line counts the attempts.
    DeviceMqttSettings settings(quint16 port) const
    {
        return { QStringLiteral("127.0.0.1"), port, GlobalVariable::uuid(), {}, {},
            QStringLiteral("connectMqtt 127.0.0.1 - ") + QString::number(port) };
    }

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<MosquittoFixture>();
        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    }

    // Runs before every test and every data row. A test that fails between kill and start leaves
    // the broker down, and this keeps the failure from spreading.
    void init()
    {
        if (!m_broker->isRunning())
            QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    }

    void commandTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // Fixed, so the expected times can be worked out: start is now - 32000 = 1699968000 and
        // expired is now + 54000 = 1700054000, in the emergency row and the fm row alike.
        const qint64 now = 1700000000;
        // Compared byte for byte, so spacing counts: this command has a blank after each comma,
        // the others have none.
        QTest::newRow("delete all") << mqtt_device_command::deleteAll(QStringLiteral("1234"))
                                    << QByteArray("{\"id\":1234, \"opcode\":28, \"data\":0}");
        QTest::newRow("streamback stop")
            << mqtt_device_command::streamBack(
                   QStringLiteral("1234"), QStringLiteral("icecast://s:p@h:1724/m"), 2, 60)
            << QByteArray(
                   "{\"id\":1234,\"opcode\":29,\"data\":{\"stream_url\":\"icecast://s:p@h:1724/m\",\"cmd\":2,"
                   "\"timeout\":60}}");
        // The quote and the backslash in the url each get a backslash in front. Left bare, the
        // quote would end stream_url early.
        QTest::newRow("url escaped")
            << mqtt_device_command::streamBack(QStringLiteral("7"), QStringLiteral("http://h/a\"b\\c"), 0, 5)
            << QByteArray(
                   "{\"id\":7,\"opcode\":29,\"data\":{\"stream_url\":\"http://h/a\\\"b\\\\c\",\"cmd\":0,"
                   "\"timeout\":5}}");
        QTest::newRow("emergency")
            << mqtt_device_command::playShowEmergency(
                   QStringLiteral("1234"), QStringLiteral("http://f/t.mp3"), 99, 5000, now)
            << QByteArray(
                   "{\"id\":1234,\"opcode\":67,\"data\":{\"mid\":22222,\"prio\":1,\"summary\":\"Test\","
                   "\"created\":1700000000,\"expired\":1700054000,\"start\":1699968000,\"mode\":2,"
                   "\"ts\":[28800,32480,37550],\"repeat\":0,\"days\":127,\"size\":5000,\"codec\":1,"
                   "\"format\":1,\"cs\":99,\"url\":\"http://f/t.mp3\",\"auth\":\"\",\"header\":0,\"loop\":0,"
                   "\"duration\":0,\"ds\":[60,80]}}");
        QTest::newRow("fm")
            << mqtt_device_command::playShowFM(QStringLiteral("1234"), 120, 98.5, now)
            << QByteArray("{\"id\":1234,\"opcode\":74,\"data\":{\"mid\":11111,\"prio\":1,\"header\":0,"
                          "\"start\":1699968000,\"expired\":1700054000,\"mode\":2,\"repeat\":0,\"days\":127,"
                          "\"ts\":[],\"duration\":120,\"frequency\":98500,\"swtime\":300}}");
    }

    void commandTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(text, expected);
    }

    // Rounded, not truncated: 88.3 MHz is 88299.99... kHz in binary.
    void fmKilohertz_data()
    {
        QTest::addColumn<double>("megahertz");
        QTest::addColumn<qint64>("kilohertz");
        QTest::newRow("98.5") << 98.5 << qint64(98500);
        QTest::newRow("88.3") << 88.3 << qint64(88300);
        QTest::newRow("107.9") << 107.9 << qint64(107900);
    }

    void fmKilohertz()
    {
        QFETCH(double, megahertz);
        QFETCH(qint64, kilohertz);
        QCOMPARE(util::fmKilohertz(megahertz), kilohertz);
    }

    // The id goes into the JSON without quotes, so it must be a run of ASCII digits. The json row
    // shows why: that id would close the number and add a key "x" of its own. The last row holds
    // Arabic-Indic digits, which a Unicode test such as QChar::isDigit would let through.
    void deviceIdRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digits") << QStringLiteral("0012345") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letter") << QStringLiteral("12a") << false;
        QTest::newRow("sign") << QStringLiteral("-12") << false;
        QTest::newRow("blank") << QStringLiteral("12 ") << false;
        QTest::newRow("json") << QStringLiteral("1,\"x\":2") << false;
        QTest::newRow("other digits") << QStringLiteral("١٢") << false;
    }

    void deviceIdRule()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(mqtt_device_command::isDeviceId(id), accepted);
    }

    void namesBroker_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("names");
        QTest::newRow("broker") << QStringLiteral("10.0.0.1") << qint64(1883) << true;
        QTest::newRow("top port") << QStringLiteral("10.0.0.1") << qint64(65535) << true;
        QTest::newRow("no host") << QString() << qint64(1883) << false;
        QTest::newRow("port 0") << QStringLiteral("10.0.0.1") << qint64(0) << false;
        QTest::newRow("negative") << QStringLiteral("10.0.0.1") << qint64(-1) << false;
        // The port has to be checked before it is narrowed: 67419 cut to 16 bits is 1883 again and
        // would pass for a real port.
        QTest::newRow("too big") << QStringLiteral("10.0.0.1") << qint64(65536 + 1883) << false;
    }

    void namesBroker()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(bool, names);
        QCOMPARE(DeviceMqttConnection::namesBroker(host, port), names);
        DebugLogCapture log;
        auto connection = makeConnection();
        connection->connectToBroker({ host, port, QStringLiteral("x"), {}, {}, QStringLiteral("connect") });
        // Looked for straight after the call, with no event loop turn between, so connectToBroker
        // must write the line before it returns, and must write none for an address that
        // namesBroker rejects.
        QCOMPARE(log.contains(QStringLiteral("connect")), names);
    }

    // One MQTT 3.1 CONNECT with the run's id, however often a connect is asked for meanwhile,
    // even after the process-wide default became 3.1.1; a broker restart ends at state 3.
    void connectsOnceAndReconnects()
    {
        // Stays at 3.1.1 until the connection is up, so the 3.1 seen in the broker's log has to
        // come from the connection itself.
        MqttClient::setDefaultProtocolVersion(MqttProtocolVersion::V311);
        DebugLogCapture log;
        auto connection = makeConnection();
        connection->connectToBroker(settings(m_broker->anonymousPort()));
        // This call comes before the first connect has finished, the third one when the connection
        // is already up. Both must be ignored.
        connection->connectToBroker(settings(m_broker->anonymousPort()));
        QTRY_COMPARE(m_states, QList<int> { 1 });
        connection->connectToBroker(settings(m_broker->anonymousPort()));
        // Put back because the default is process-wide and would carry over into later tests.
        MqttClient::setDefaultProtocolVersion(MqttProtocolVersion::V31);
        QVERIFY(connection->busy());
        const QString id = GlobalVariable::uuid();
        // No mark is taken in the log beforehand, so the count of 1 also rests on no earlier test
        // here having connected to this broker. A new test that does belongs further down.
        QCOMPARE(countLines(m_broker->log(), QStringLiteral("New client connected")), 1);
        QVERIFY2(m_broker->log().contains(QStringLiteral(" as ") + id + QStringLiteral(" (p1")),
            qPrintable(m_broker->log()));
        QCOMPARE(log.lines().filter(QStringLiteral("connectMqtt 127.0.0.1")).size(), 1);
        QVERIFY(log.contains(QStringLiteral("MQTT onConnected")));

        m_broker->kill();
        QVERIFY(m_broker->start());
        // isEmpty is asked first because last() needs a non-empty list. The checks below pin the
        // first and last state and the 2 between them, and leave room for others.
        QTRY_VERIFY_WITH_TIMEOUT(!m_states.isEmpty() && m_states.last() == 3, 15000);
        QCOMPARE(m_states.first(), 1);
        QVERIFY(m_states.contains(2));
        QVERIFY(log.contains(QStringLiteral("MQTT Client auto reconnection start")));
        QVERIFY(log.contains(QStringLiteral("MQTT lient auto reconnection completed")));

        connection->disconnectFromBroker();
        QTRY_COMPARE(m_states.last(), 0);
        QVERIFY(!connection->busy());
    }

    // A broker that is down: one exception line per try, the state back at 0, and the next
    // connect tries again.
    void brokerDown()
    {
        DebugLogCapture log;
        auto connection = makeConnection();
        const quint16 port = closedPort();
        connection->connectToBroker(settings(port));
        QTRY_COMPARE(log.lines().filter(QStringLiteral("Socket exception - ")).size(), 1);
        // The connection must be idle before the second try, since connectToBroker does nothing
        // while busy.
        QTRY_VERIFY(!connection->busy());
        QVERIFY(!m_states.contains(1));
        connection->connectToBroker(settings(port));
        QTRY_COMPARE(log.lines().filter(QStringLiteral("Socket exception - ")).size(), 2);
        QCOMPARE(log.lines().filter(QStringLiteral("Client exception - ")).size(), 0);
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, connection->publish(QStringLiteral("1234"), QByteArrayLiteral("{}")));
    }

    // What reaches a subscriber: the exact bytes on the device's topic; an id that is not digits
    // publishes nothing.
    void publishes()
    {
        // The filter h2/d/# also covers h2/d/12a, so a message sent for the refused id would show
        // up here.
        Subscriber subscriber(m_broker->anonymousPort());
        auto connection = makeConnection();
        // A valid id without a connection throws; a bad id with a connection, below, returns
        // false. Callers have to handle both.
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, connection->publish(QStringLiteral("1234"), QByteArrayLiteral("{}")));
        connection->connectToBroker(settings(m_broker->anonymousPort()));
        QTRY_COMPARE(m_states, QList<int> { 1 });

        // Capturing starts once connected, so the single line counted is the refusal.
        DebugLogCapture log;
        QVERIFY(!connection->publish(
            QStringLiteral("12a"), mqtt_device_command::deleteAll(QStringLiteral("12a"))));
        QCOMPARE(log.lines().size(), 1);
        const QByteArray text = mqtt_device_command::deleteAll(QStringLiteral("1234"));
        QVERIFY(connection->publish(QStringLiteral("1234"), text));
        QTRY_COMPARE(subscriber.messages.size(), 1);
        QCOMPARE(subscriber.messages[0].topic, QStringLiteral("h2/d/1234"));
        QCOMPARE(subscriber.messages[0].payload, text);
        QCOMPARE(subscriber.messages[0].qos, 1);
        QVERIFY(!subscriber.messages[0].retain);
        // Gives a duplicate time to arrive before the final count.
        QTest::qWait(200);
        QCOMPARE(subscriber.messages.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceMqtt)
#include "test_device_mqtt.moc"
