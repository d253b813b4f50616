// The MQTT test client's bloc against a real broker: stored profiles, connect and its failures,
// subscriptions, publishing, and the records of received messages.

#include "bloc/bloc_mqtt.h"
#include "bloc/mqtt_profile_password.h"
#include "fakes/await_task.h"
#include "fakes/credential_key.h"
#include "fakes/test_env.h"
#include "mqtt_test_support.h"
#include "platform/debug_log.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

using namespace mqtt_test;

namespace {

// What the bloc's streams said, in order.
struct Seen {
    QStringList messages;
    QList<bool> status;
    QList<std::optional<MqttClientInfo>> profiles;
    QList<int> counts;
    QList<QStringList> subscriptions;
    QObject context;
    explicit Seen(BlocMqtt& bloc)
    {
        bloc.streamMessage().listen(&context, [this](const QString& m) { messages << m; });
        bloc.streamMqttStatus().listen(&context, [this](const bool& s) { status << s; });
        bloc.streamMqttClientInfo().listen(
            &context, [this](const std::optional<MqttClientInfo>& p) { profiles << p; });
        bloc.streamReceivedCount().listen(&context, [this](const int& c) { counts << c; });
        bloc.streamSubscriptions().listen(&context, [this](const QStringList& s) { subscriptions << s; });
    }
};

OrderedJson recordAt(int index)
{
    const QStringList values = GlobalVariable::boxMqttSubs()->values();
    return decodeJson(values.value(index).toUtf8());
}

// The topics of the stored records, in key order.
QStringList storedTopics()
{
    QStringList topics;
    for (const QString& value : GlobalVariable::boxMqttSubs()->values())
        topics << QString::fromStdString(decodeJson(value.toUtf8())["topic"]);
    return topics;
}

// How a record of a message on `topic` starts.
QString recordStart(const QString& topic)
{
    return QStringLiteral("{\"topic\": \"") + topic + QLatin1Char('"');
}

// A line as the log writes it: one over 64 KiB in UTF-8 as its first 64 KiB (to the last whole
// character) and its whole size.
QString writtenAs(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    if (bytes.size() <= 64 * 1024)
        return line;
    qsizetype end = 64 * 1024;
    while ((bytes.at(end) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.first(end))
        + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(bytes.size());
}

qsizetype countStarting(const QStringList& texts, const QString& start)
{
    return std::count_if(
        texts.cbegin(), texts.cend(), [&start](const QString& t) { return t.startsWith(start); });
}

// Every record written to the box while it lives, whatever clears came between.
struct Writes {
    QStringList records;
    QObject context;
    Writes()
    {
        QObject::connect(GlobalVariable::boxMqttSubs(), &Box::changed, &context, [this](const BoxEvent& e) {
            if (e.value)
                records << *e.value;
        });
    }
    qsizetype withTopic(const QString& topic) const { return countStarting(records, recordStart(topic)); }
};

} // namespace

class TestBlocMqtt : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MosquittoFixture> m_broker;
    std::unique_ptr<DebugLogCapture> m_log;

    std::unique_ptr<BlocMqtt> connectedBloc(const MqttClientInfo& p, const QStringList& topics = {})
    {
        auto bloc = std::make_unique<BlocMqtt>();
        bloc->storeProfile(p);
        test_support::awaitTask(bloc->connectMqtt(p, topics));
        return bloc;
    }

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<MosquittoFixture>();
        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
        BlocMqtt::setTrustedCaFileForTesting(m_broker->caFile());
    }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        store::init(m_home->documents());
        openBoxes();
        m_log = std::make_unique<DebugLogCapture>();
    }
    void cleanup()
    {
        m_log.reset();
        store::closeAll();
        m_home.reset();
    }

    void constructionEmptiesMessagesAndClearsConnectedFlags()
    {
        Box* brokers = GlobalVariable::boxMqttBroker();
        GlobalVariable::boxMqttSubs()->put(QStringLiteral("1700000000000"), QStringLiteral("{}"));
        // Written before passwords were protected: plain, and left marked connected.
        auto up = profile(QStringLiteral("up"), QStringLiteral("id-up"), 1883, QStringLiteral("u"),
            QStringLiteral("clear-secret"));
        up.State = true;
        brokers->put(up.ClientId, jsonText(up.toJson()));
        const auto down = profile(QStringLiteral("down"), QStringLiteral("id-down"), 1883);
        brokers->put(down.ClientId, jsonText(down.toJson()));

        QSignalSpy rewrites(brokers, &Box::changed);
        BlocMqtt bloc;
        QCOMPARE(GlobalVariable::boxMqttSubs()->length(), 0);
        QCOMPARE(rewrites.size(), 1); // only the profile marked connected
        QCOMPARE(rewrites[0][0].value<BoxEvent>().key, QStringLiteral("id-up"));
        QVERIFY(m_log->contains(QStringLiteral("Run blocmqtt")));
        QVERIFY(m_log->contains(QStringLiteral("up - true")));
        QVERIFY(m_log->contains(QStringLiteral("down - false")));

        const OrderedJson stored = storedJson(QStringLiteral("id-up"));
        QCOMPARE(stored["State"].get<bool>(), false);
        QVERIFY(mqtt_profile_password::isProtected(QString::fromStdString(stored["Password"])));
        QCOMPARE(bloc.storedProfile(QStringLiteral("id-up"))->Password, QStringLiteral("clear-secret"));
        // Member order and kinds stay those of the record.
        QCOMPARE(QString::fromStdString(stored.begin().key()), QStringLiteral("Name"));
        QVERIFY(!m_log->anyContains(QStringLiteral("clear-secret")));
        // The plain frame the rewrite replaced has left the box file at once.
        QVERIFY(!boxFile(QStringLiteral("hive-mqtt")).contains("clear-secret"));
    }

    // A plain profile removed before it was ever rewritten leaves no plain frame behind either.
    void removingAPlainProfileRewritesTheFile()
    {
        const auto old = profile(QStringLiteral("old"), QStringLiteral("id-old"), 1883, QStringLiteral("u"),
            QStringLiteral("plain-gone"));
        GlobalVariable::boxMqttBroker()->put(old.ClientId, jsonText(old.toJson()));
        BlocMqtt bloc;
        QVERIFY(boxFile(QStringLiteral("hive-mqtt")).contains("plain-gone"));
        bloc.removeProfile(old.ClientId);
        QVERIFY(!boxFile(QStringLiteral("hive-mqtt")).contains("plain-gone"));
        QVERIFY(!bloc.storedProfile(old.ClientId));
    }

    void storedPasswordIsSealedAndBoundToItsProfile()
    {
        BlocMqtt bloc;
        const auto p = profile(QStringLiteral("sealed"), QStringLiteral("id-s"), 1883, QStringLiteral("u"),
            QStringLiteral("pässwörd-42"));
        bloc.storeProfile(p);
        const QByteArray file = boxFile(QStringLiteral("hive-mqtt"));
        QVERIFY(!file.contains("pässwörd-42"));
        QVERIFY(!file.contains(QStringLiteral("pässwörd-42").toUtf8()));
        QCOMPARE(*bloc.storedProfile(QStringLiteral("id-s")), p);

        // The sealed text copied under another profile's key does not open there.
        OrderedJson copy = storedJson(QStringLiteral("id-s"));
        copy["ClientId"] = "id-other";
        GlobalVariable::boxMqttBroker()->put(QStringLiteral("id-other"), jsonText(copy));
        QCOMPARE(bloc.storedProfile(QStringLiteral("id-other"))->Password, QString());
        QVERIFY(m_log->anyContains(QStringLiteral("cannot be opened")));
    }

    // A password sealed under a key that is gone reads as empty, and every rewrite (the open's,
    // the connect's, the disconnect's) leaves its sealed text as it lies in the box.
    void passwordThatCannotBeOpenedStaysAsStored_data()
    {
        QTest::addColumn<credential_key::Loss>("loss");
        QTest::newRow("key replaced") << credential_key::Loss::Replaced;
        QTest::newRow("key unreadable") << credential_key::Loss::Unreadable;
    }
    void passwordThatCannotBeOpenedStaysAsStored()
    {
        QFETCH(credential_key::Loss, loss);
        auto p = profile(QStringLiteral("lost"), QStringLiteral("id-lost"), m_broker->anonymousPort(),
            QStringLiteral("u"), QStringLiteral("lost-secret"));
        p.State = true;
        BlocMqtt().storeProfile(p);
        const QString sealed = storedPassword(p.ClientId);
        QVERIFY(mqtt_profile_password::isProtected(sealed));
        QVERIFY(credential_key::lose(loss));

        auto bloc = std::make_unique<BlocMqtt>(); // rewrites the profile left marked connected
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
        QCOMPARE(storedPassword(p.ClientId), sealed);
        const MqttClientInfo read = *bloc->storedProfile(p.ClientId);
        QCOMPARE(read.Password, QString());
        QVERIFY(bloc->passwordUnopened(p.ClientId));

        // Without a password it goes out anonymously; the anonymous listener takes it.
        test_support::awaitTask(bloc->connectMqtt(read, {}));
        QTRY_COMPARE(storedJson(p.ClientId)["State"].get<bool>(), true);
        QCOMPARE(storedPassword(p.ClientId), sealed);
        bloc->disConnectMqtt();
        QTRY_COMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
        QCOMPARE(storedPassword(p.ClientId), sealed);
        QVERIFY(!m_log->anyContains(QStringLiteral("lost-secret")));

        if (loss == credential_key::Loss::Replaced) {
            // A new password replaces it, sealed under the new key.
            MqttClientInfo typed = read;
            typed.Password = QStringLiteral("typed-again");
            bloc->storeProfile(typed);
            QVERIFY(storedPassword(p.ClientId) != sealed);
            QCOMPARE(bloc->storedProfile(p.ClientId)->Password, QStringLiteral("typed-again"));
            QVERIFY(!bloc->passwordUnopened(p.ClientId));
        }
    }

    void connectMarksTheProfileAndResubscribesAtQos1InOrder()
    {
        const auto p
            = profile(QStringLiteral("main"), QStringLiteral("bloc-order"), m_broker->anonymousPort());
        auto bloc = std::make_unique<BlocMqtt>();
        Seen seen(*bloc);
        bloc->storeProfile(p);
        test_support::awaitTask(
            bloc->connectMqtt(p, { QStringLiteral("c/x"), QStringLiteral("a/#"), QStringLiteral("b") }));
        QVERIFY(bloc->mqttClient()->isConnected());
        QTRY_COMPARE(seen.messages, QStringList { QStringLiteral("Connected") });
        QCOMPARE(seen.status, QList<bool> { true });
        QVERIFY(seen.profiles.last()->State);
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), true);
        QTRY_COMPARE(subscriptions(*m_broker, p.ClientId),
            (QStringList {
                QStringLiteral("c/x (QoS 1)"), QStringLiteral("a/# (QoS 1)"), QStringLiteral("b (QoS 1)") }));
        QVERIFY(connectLines(*m_broker, p.ClientId).first().contains(QStringLiteral("(p2, c1, k20")));
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic a/#")));

        bloc->disConnectMqtt();
        QTRY_COMPARE(seen.messages.last(), QStringLiteral("Disconnected"));
        QCOMPARE(seen.status.last(), false);
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
    }

    void credentialsGoOutOnlyWhenBothAreSet_data()
    {
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user and password") << true << true;
        QTest::newRow("user, empty password: neither is sent") << false << false;
    }
    void credentialsGoOutOnlyWhenBothAreSet()
    {
        QFETCH(bool, withPassword);
        QFETCH(bool, accepted);
        const QString id = withPassword ? QStringLiteral("cred-both") : QStringLiteral("cred-user");
        const auto p = profile(QStringLiteral("cred"), id, m_broker->passwordPort(), m_broker->userName(),
            withPassword ? m_broker->password() : QString());
        auto bloc = connectedBloc(p);
        QCOMPARE(bloc->mqttClient()->isConnected(), accepted);
        if (accepted) {
            QVERIFY(connectLines(*m_broker, id).first().contains(QStringLiteral("u'tester'")));
        } else {
            // The password listener refuses an anonymous CONNECT.
            QVERIFY(m_log->anyStartsWith(QStringLiteral("Client exception - ")));
            QVERIFY(
                m_log->anyStartsWith(QStringLiteral("client connection failed - disconnecting, status is ")));
            QCOMPARE(storedJson(id)["State"].get<bool>(), false);
        }
        QVERIFY(!m_log->anyContains(m_broker->password()));
    }

    void failedConnectEndsDisconnected()
    {
        // A port nobody listens on: a network error, then the disconnect callback twice.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        const auto p = profile(QStringLiteral("nobody"), QStringLiteral("bloc-closed"), closed);
        auto bloc = std::make_unique<BlocMqtt>();
        Seen seen(*bloc);
        bloc->storeProfile(p);
        test_support::awaitTask(bloc->connectMqtt(p, { QStringLiteral("t") }));
        QTRY_COMPARE(
            seen.messages, (QStringList { QStringLiteral("Disconnected"), QStringLiteral("Disconnected") }));
        QVERIFY(m_log->anyStartsWith(QStringLiteral("Socket exception - ")));
        QCOMPARE(seen.status, (QList<bool> { false, false }));
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
    }

    void tlsVerifiesTheBroker()
    {
        auto p
            = profile(QStringLiteral("tls"), QStringLiteral("bloc-tls"), m_broker->tlsPort(), {}, {}, true);
        auto trusted = connectedBloc(p);
        QVERIFY(trusted->mqttClient()->isConnected());
        trusted->disConnectMqtt();
        // Without its CA the broker's certificate is refused: no plain fallback.
        BlocMqtt::setTrustedCaFileForTesting(m_broker->unknownCaFile());
        p.ClientId = QStringLiteral("bloc-tls-untrusted");
        auto refused = connectedBloc(p);
        BlocMqtt::setTrustedCaFileForTesting(m_broker->caFile());
        QVERIFY(!refused->mqttClient()->isConnected());
        QVERIFY(m_log->anyStartsWith(QStringLiteral("Socket exception - ")));
    }

    void secondProfileEndsTheFirstBeforeComingUp()
    {
        const auto first
            = profile(QStringLiteral("one"), QStringLiteral("bloc-one"), m_broker->anonymousPort());
        const auto second
            = profile(QStringLiteral("two"), QStringLiteral("bloc-two"), m_broker->anonymousPort());
        auto bloc = connectedBloc(first);
        bloc->storeProfile(second);
        QStringList order;
        connect(GlobalVariable::boxMqttBroker(), &Box::changed, this, [&order](const BoxEvent& e) {
            order << e.key + QLatin1Char('=')
                    + QString::number(decodeJsonObject(e.value->toUtf8())["State"].get<bool>());
        });
        test_support::awaitTask(bloc->connectMqtt(second, {}));
        QVERIFY(bloc->mqttClient()->isConnected());
        QCOMPARE(order.first(), QStringLiteral("bloc-one=0"));
        QCOMPARE(order.last(), QStringLiteral("bloc-two=1"));
        QVERIFY(!order.contains(QStringLiteral("bloc-one=1")));
    }

    void subscribeAddsToTheSetAndRefusesWithoutConnection()
    {
        BlocMqtt idle;
        QVERIFY_THROWS_EXCEPTION(MqttNotConnectedError, idle.doSubscribe({}, QStringLiteral("a"), 1));
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, idle.doPublish(QStringLiteral("a"), QStringLiteral("x")));
        idle.disConnectMqtt(); // before any connect: nothing happens
        QCOMPARE(GlobalVariable::boxMqttBroker()->length(), 0);

        const auto p = profile(QStringLiteral("s"), QStringLiteral("bloc-sub"), m_broker->anonymousPort());
        auto bloc = connectedBloc(p);
        Seen seen(*bloc);
        bloc->doSubscribe({ QStringLiteral("first") }, QStringLiteral("lvl/2"), 2);
        bloc->doSubscribe({ QStringLiteral("first"), QStringLiteral("lvl/2") }, QStringLiteral("lvl/7"), 7);
        bloc->doSubscribe({}, QString(), 0);
        bloc->doSubscribe({ QStringLiteral("lvl/2") }, QStringLiteral("lvl/2"), 2);
        QTRY_COMPARE(seen.subscriptions.size(), 4);
        QCOMPARE(seen.subscriptions[0], (QStringList { QStringLiteral("first"), QStringLiteral("lvl/2") }));
        QCOMPARE(seen.subscriptions[1],
            (QStringList { QStringLiteral("first"), QStringLiteral("lvl/2"), QStringLiteral("lvl/7") }));
        QCOMPARE(seen.subscriptions[2], QStringList { QString() });
        QCOMPARE(seen.subscriptions[3], QStringList { QStringLiteral("lvl/2") });
        QTest::qWait(200);
        // Level 7, the empty topic and a repeat send nothing.
        QCOMPARE(subscriptions(*m_broker, p.ClientId), QStringList { QStringLiteral("lvl/2 (QoS 2)") });
        QVERIFY_THROWS_EXCEPTION(MqttError, bloc->doPublish(QStringLiteral("a/#"), QStringLiteral("x")));
    }

    void receivedPayloadsAreRecorded_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("msgJson"); // the "msg" member as compact JSON
        QTest::newRow("empty object stays an object") << QByteArray("{}") << "{}";
        QTest::newRow("array") << QByteArray("[1,2]") << "[1,2]";
        QTest::newRow("text becomes a string") << QByteArray("hello") << "\"hello\"";
        QTest::newRow("quote and line feed escaped")
            << QByteArray("say \"hi\"\nbye") << "\"say \\\"hi\\\"\\nbye\"";
        QTest::newRow("empty payload") << QByteArray() << "\"\"";
        QTest::newRow("UTF-8 text") << QStringLiteral("xin chào").toUtf8() << "\"xin chào\"";
        QTest::newRow("C3 A9 is one character") << QByteArray("\xC3\xA9") << "\"é\"";
        QTest::newRow("not UTF-8: one character per byte") << QByteArray("\xFF\x41\xC3") << "\"ÿAÃ\"";
    }
    void receivedPayloadsAreRecorded()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, msgJson);
        const auto p = profile(QStringLiteral("r"), QStringLiteral("bloc-recv"), m_broker->anonymousPort());
        auto bloc = connectedBloc(p, { QStringLiteral("rec/#") });
        Seen seen(*bloc);
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic rec/#")));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(publishRaw(m_broker->anonymousPort(), "rec/\"q\"", payload));
        QTRY_COMPARE(seen.counts, QList<int> { 1 });
        QTRY_COMPARE(GlobalVariable::boxMqttSubs()->length(), 1);
        const QString key = GlobalVariable::boxMqttSubs()->keys().first();
        const QString text = GlobalVariable::boxMqttSubs()->values().first();
        const OrderedJson record = decodeJson(text.toUtf8());
        QCOMPARE(QString::fromStdString(record["topic"]), QStringLiteral("rec/\"q\""));
        QCOMPARE(QString::fromUtf8(encodeJson(record["msg"])), msgJson);
        QCOMPARE(record["time"].get<qint64>(), key.toLongLong());
        QVERIFY(key.toLongLong() >= before && key.size() == 13);
        // The exact form: blanks after colons and commas only.
        QVERIFY(text.startsWith(QStringLiteral("{\"topic\": \"rec/\\\"q\\\"\", \"msg\": ")));
        QVERIFY(text.endsWith(QStringLiteral(", \"time\": ") + key + QLatin1Char('}')));
        QVERIFY(m_log->contains(QStringLiteral("MQTT MESSAGE ") + text));
    }

    void ownPublishArrivesAsUtf8AtQos1()
    {
        const auto p = profile(QStringLiteral("pub"), QStringLiteral("bloc-pub"), m_broker->anonymousPort());
        auto bloc = connectedBloc(p, { QStringLiteral("vi") });
        QTRY_VERIFY(m_log->contains(QStringLiteral("Subscription confirmed for topic vi")));
        bloc->doPublish(QStringLiteral("vi"), QStringLiteral("xin chào"));
        QTRY_COMPARE(GlobalVariable::boxMqttSubs()->length(), 1);
        QCOMPARE(QString::fromStdString(recordAt(0)["msg"]), QStringLiteral("xin chào"));
        // 9 bytes: the text went out as UTF-8, at QoS 1, not retained.
        QTRY_VERIFY(
            m_broker->log().contains(QStringLiteral("Received PUBLISH from bloc-pub (d0, q1, r0, m")));
        QVERIFY(m_broker->log().contains(QStringLiteral("'vi', ... (9 bytes))")));
    }

    void messagesInOneMillisecondKeepDistinctKeysInOrder()
    {
        BlocMqtt bloc;
        bloc.setClockForTesting([] { return qint64(1765792800123); });
        for (const char* text : { "first", "second", "third" })
            bloc.onMessage(MqttMessage { QStringLiteral("t"), QByteArray(text) });
        bloc.flushReceived();
        Box* box = GlobalVariable::boxMqttSubs();
        QCOMPARE(box->keys(),
            (QStringList { QStringLiteral("1765792800123"), QStringLiteral("1765792800124"),
                QStringLiteral("1765792800125") }));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(recordAt(i)["time"].get<qint64>(), qint64(1765792800123));
        QCOMPARE(QString::fromStdString(recordAt(2)["msg"]), QStringLiteral("third"));
        QCOMPARE(bloc.receivedCount(), 3);
    }

    void recordsAreStoredInBatches()
    {
        BlocMqtt bloc;
        QSignalSpy writes(GlobalVariable::boxMqttSubs(), &Box::changed);
        bloc.onMessage(MqttMessage { QStringLiteral("t"), QByteArray("0") }); // after a quiet spell: at once
        QCOMPARE(writes.size(), 1);
        for (int i = 1; i < 50; ++i)
            bloc.onMessage(MqttMessage { QStringLiteral("t"), QByteArray::number(i) });
        QCOMPARE(writes.size(), 1); // the rest wait for the next batch
        QTRY_COMPARE_WITH_TIMEOUT(writes.size(), 50, 1000);
        QCOMPARE(GlobalVariable::boxMqttSubs()->length(), 50);
    }

    // A payload of megabytes becomes its record away from the window thread; it is counted at
    // once, and it and the small messages behind it are stored and logged in arrival order (a
    // record over 64 KiB logged cut).
    void largePayloadsKeepTheArrivalOrder()
    {
        DebugLogCapture log;
        BlocMqtt bloc;
        QObject listening;
        QList<int> counts;
        bloc.streamReceivedCount().listen(&listening, [&counts](int count) { counts << count; });
        // The list appends what arrives after its last key: the box must hear of them in order.
        QStringList written;
        connect(GlobalVariable::boxMqttSubs(), &Box::changed, &listening,
            [&written](const BoxEvent& event) { written << event.key; });
        QByteArray large = "{\"blob\": \"" + QByteArray("chào ").repeated(400000) + "\"}";
        QVERIFY(large.size() >= BlocMqtt::buildAwayBytes);
        const QByteArray notJson = QByteArray("x").repeated(int(BlocMqtt::buildAwayBytes));
        const QList<QByteArray> payloads { "first", large, "third", notJson, "{\"n\": 5}" };
        for (const QByteArray& payload : payloads)
            bloc.onMessage(MqttMessage { QStringLiteral("t"), payload });
        QCOMPARE(bloc.receivedCount(), payloads.size());
        // Each call returned before the large record was made, and the rest wait behind it.
        bloc.flushReceived();
        QCOMPARE(storedTopics().size(), 1);
        QTRY_COMPARE(counts, (QList<int> { 1, 2, 3, 4, 5 }));
        QTRY_COMPARE_WITH_TIMEOUT(GlobalVariable::boxMqttSubs()->length(), payloads.size(), 10000);
        QCOMPARE(written, GlobalVariable::boxMqttSubs()->keys());
        QVERIFY(std::is_sorted(written.cbegin(), written.cend(),
            [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); }));
        QCOMPARE(QString::fromStdString(recordAt(0)["msg"]), QStringLiteral("first"));
        QCOMPARE(QString::fromStdString(recordAt(1)["msg"]["blob"]).size(), 5 * 400000);
        QCOMPARE(QString::fromStdString(recordAt(2)["msg"]), QStringLiteral("third"));
        QCOMPARE(QString::fromStdString(recordAt(3)["msg"]), QString::fromLatin1(notJson));
        QCOMPARE(recordAt(4)["msg"]["n"].get<int>(), 5);
        const QStringList logged = log.lines().filter(QRegularExpression(QStringLiteral("^MQTT MESSAGE ")));
        QCOMPARE(logged.size(), payloads.size());
        const QStringList stored = GlobalVariable::boxMqttSubs()->values();
        for (int i = 0; i < payloads.size(); ++i)
            QCOMPARE(logged[i], writtenAs(QStringLiteral("MQTT MESSAGE ") + stored[i]));
        QVERIFY(
            logged[1].endsWith(QStringLiteral(" bytes]")) && logged[3].endsWith(QStringLiteral(" bytes]")));
    }

    // Leaving does not wait for the large records still to be made: those not started never are
    // (no decode, no log line), and what the one under way makes reaches no bloc.
    void leavingDropsTheRecordsStillToBeMade()
    {
        DebugLogCapture log;
        Writes writes;
        const QByteArray large = QByteArray("left ").repeated(800000);
        auto left = std::make_unique<BlocMqtt>();
        for (int i = 0; i < 6; ++i)
            left->onMessage(MqttMessage { QStringLiteral("left"), large });
        QCOMPARE(left->receivedCount(), 6);
        const QString made = QStringLiteral("MQTT MESSAGE ") + recordStart(QStringLiteral("left"));
        const qsizetype madeBefore = countStarting(log.lines(), made);
        left.reset();

        // Every bloc's records take the one worker in turn: once the next visit's is stored, all
        // the left bloc's builds have been through it.
        BlocMqtt next;
        next.onMessage(
            MqttMessage { QStringLiteral("next"), QByteArray("n").repeated(int(BlocMqtt::buildAwayBytes)) });
        QTRY_COMPARE(storedTopics(), QStringList { QStringLiteral("next") });
        const qsizetype madeInAll = countStarting(log.lines(), made);
        QVERIFY2(madeInAll <= madeBefore + 1,
            qPrintable(QStringLiteral("%1 made before leaving, %2 in all").arg(madeBefore).arg(madeInAll)));
        QCOMPARE(writes.withTopic(QStringLiteral("left")), 0);
    }

    // The writes the bloc makes of its own: one the box cannot take is told on the message stream
    // as "fail " and the store's error, after the callback's own notice so that it is the toast
    // left showing. A connect's flag, a disconnect's (both of its writes failing, told once), and
    // received messages, told once while their writes keep failing and again after one that worked.
    void writesThatFailAreTold()
    {
        const QString failed = QStringLiteral("fail box hive-mqtt: write failed: ");
        auto p = profile(QStringLiteral("flags"), QStringLiteral("bloc-flags"), m_broker->anonymousPort());
        BlocMqtt bloc;
        Seen seen(bloc);
        bloc.storeProfile(p);
        store::testing::failWrite(1);
        test_support::awaitTask(bloc.connectMqtt(p, {}));
        QVERIFY(bloc.mqttClient()->isConnected());
        QTRY_COMPARE(seen.messages.size(), 2);
        QCOMPARE(seen.messages.first(), QStringLiteral("Connected"));
        QVERIFY2(seen.messages.last().startsWith(failed), qPrintable(seen.messages.last()));
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), false);
        QVERIFY(m_log->anyStartsWith(QStringLiteral("cannot store broker profile flags: ") + failed.mid(5)));

        p.State = true;
        bloc.storeProfile(p);
        seen.messages.clear();
        store::testing::failWrite(1, 0, 2);
        bloc.disConnectMqtt();
        QTRY_COMPARE(seen.messages.size(), 2);
        QCOMPARE(seen.messages.first(), QStringLiteral("Disconnected"));
        QVERIFY2(seen.messages.last().startsWith(failed), qPrintable(seen.messages.last()));
        QCoreApplication::processEvents();
        QCOMPARE(seen.messages.size(), 2); // its two writes failed, said once
        QCOMPARE(storedJson(p.ClientId)["State"].get<bool>(), true);
        QVERIFY(!bloc.isConnectedTo(p.ClientId)); // what the page shows

        const QString notStored = QStringLiteral("fail box hive-subscription: write failed: ");
        seen.messages.clear();
        store::testing::failWrite(1, 0, 2);
        bloc.onMessage(MqttMessage { QStringLiteral("t"), "1" });
        bloc.onMessage(MqttMessage { QStringLiteral("t"), "2" });
        bloc.flushReceived();
        bloc.onMessage(MqttMessage { QStringLiteral("t"), "3" });
        bloc.flushReceived();
        store::testing::failWrite(1);
        bloc.onMessage(MqttMessage { QStringLiteral("t"), "4" });
        bloc.flushReceived();
        QTRY_COMPARE(seen.messages.size(), 2);
        QVERIFY2(seen.messages.first().startsWith(notStored), qPrintable(seen.messages.first()));
        QVERIFY(seen.messages.last().startsWith(notStored));
        QCOMPARE(GlobalVariable::boxMqttSubs()->length(), 1);
        QCOMPARE(recordAt(0)["msg"].get<int>(), 3);
    }

    // A page that was left keeps its bloc through the fade-out, while the next visit's bloc has
    // emptied the box already: nothing the old one still holds (a batch waiting for its flush, a
    // record coming back from the worker, a message still arriving) lands in the new visit.
    void anOlderVisitNeverStoresOverTheNext()
    {
        Writes writes;
        const QByteArray large = QByteArray("old ").repeated(int(BlocMqtt::buildAwayBytes));
        auto old = std::make_unique<BlocMqtt>();
        old->onMessage(MqttMessage { QStringLiteral("old"), "stored at once" });
        old->onMessage(MqttMessage { QStringLiteral("old"), "waits for its batch" });
        old->onMessage(MqttMessage { QStringLiteral("old"), large });
        QCOMPARE(storedTopics(), QStringList { QStringLiteral("old") });

        BlocMqtt latest;
        QCOMPARE(storedTopics(), QStringList());
        old->onMessage(MqttMessage { QStringLiteral("old"), "after the clear" }); // behind the large one
        // The new visit's large record is made after the old one's on the same worker, and comes
        // back after them.
        latest.onMessage(MqttMessage { QStringLiteral("new"), large });
        QTRY_COMPARE(writes.withTopic(QStringLiteral("new")), 1);
        old->flushReceived();
        QCOMPARE(storedTopics(), QStringList { QStringLiteral("new") });
        QCOMPARE(writes.withTopic(QStringLiteral("old")), 1); // only the one before the clear

        // The old bloc going leaves the latest one storing.
        old.reset();
        latest.onMessage(MqttMessage { QStringLiteral("new"), "after the old page went" });
        latest.flushReceived();
        QCOMPARE(storedTopics(), (QStringList { QStringLiteral("new"), QStringLiteral("new") }));
    }
};

QTEST_MAIN(TestBlocMqtt)
#include "test_bloc_mqtt.moc"
