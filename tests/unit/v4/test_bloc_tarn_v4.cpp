/*
 * Runs BlocTarnV4 from login() through the playlist read to the broker, then on to its show
 * commands, against a fake cloud and a mosquitto broker. The broker lives for the whole suite,
 * while init() and cleanup() renew the home, store, cloud and deployment around a test. Because
 * the broker is shared, tests compare its CONNECT count with one taken before login(). Messages
 * and Road record what the bloc pushes, and Watcher records what reaches the broker. Where nothing
 * may happen, a test waits a fixed time before it checks.
 */
#include "bloc/bloc_tarn_v4.h"
#include "bloc/device_mqtt/mqtt_device_command.h"
#include "entity/app_setting.h"
#include "fakes/fake_cloud.h"
#include "fakes/held_reply_worker.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "unit/v4/cloud_bench.h"
#include "utils/global_variable.h"

#include <QtTest>

#include <memory>

using namespace v4_test;

namespace {

// Keeps the texts in order of arrival, so a test can compare the whole history or just the last
// one. The listener writes through `this`; the QObject member rules out copying or moving the
// struct.
struct Messages {
    QObject context;
    QStringList texts;
    explicit Messages(BlocTarnV4& bloc)
    {
        bloc.streamMessage().listen(&context, [this](const QString& text) { texts << text; });
    }
};

// A bloc with its messages and the playlist lists it pushes.
struct Road {
    // Must stay the first member: `messages` is initialised from it, and members are built in the
    // order of their declaration.
    BlocTarnV4 bloc;
    Messages messages { bloc };
    QList<QList<playlist::Playlist>> lists;
    QObject context;
    Road()
    {
        bloc.streamPlaylist().listen(&context, [this](const QList<playlist::Playlist>& l) { lists << l; });
    }
};

// Appears unchanged as the value of "files" in the show that showCommands() expects.
const QString kFiles = QStringLiteral("[{\"id\":501,\"index\":0}]");

// The two sample playlists `times` over in one list: 300 times are past 64 KiB.
QByteArray manyPlaylists(int times)
{
    // Cutting the first and last byte removes the list's brackets, so the copies can be joined
    // with commas inside one new pair. Two times gives 4 playlists, 300 times gives 600. This
    // needs a sample with no blanks outside its brackets.
    const QByteArray sample = FakeCloud::samplePlaylists();
    QByteArrayList copies;
    for (int i = 0; i < times; ++i)
        copies << sample.sliced(1, sample.size() - 2);
    return "[" + copies.join(',') + "]";
}

// A fixed UTC moment, 1714558830 in whole seconds; only the fraction varies. at(123, 456) is
// written as 10:20:30.123456Z.
DateTime at(int millisecond, int microsecond)
{
    return *DateTime::utc(2024, 5, 1, 10, 20, 30, millisecond, microsecond);
}

} // namespace

// Makes the reply a metatype so that test data columns can hold it. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeHttpReply)

class TestBlocTarnV4 : public QObject {
    Q_OBJECT
    std::unique_ptr<MosquittoFixture> broker;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<CloudPeers> peers;
    // Borrowed from `peers`: valid from init() until cleanup() resets its owner.
    FakeCloud* cloud = nullptr;

    // Starts from the default record, so a second call replaces what init() saved instead of
    // adding to it. `adjust` runs after the credentials are set and before the save, which lets a
    // test override one of them.
    void storeSetting(const std::function<void(AppSetting&)>& adjust = {})
    {
        AppSetting setting = AppSetting::defaultRecord();
        setCloudCredentials(setting, *broker);
        if (adjust)
            adjust(setting);
        app_setting::save(setting);
    }

    // A bloc whose road has reached the broker.
    std::unique_ptr<BlocTarnV4> connectedBloc(Messages*& messages, std::unique_ptr<Messages>& holder)
    {
        auto bloc = std::make_unique<BlocTarnV4>();
        // Listens before login(), so no text of the road is missed. `holder` owns the recorder and
        // has to outlive the use of `messages`, which just points into it.
        holder = std::make_unique<Messages>(*bloc);
        messages = holder.get();
        bloc->login();
        // QVERIFY returns without a value and can't be used in a function with a result. A timeout
        // gives null instead, which the caller has to verify.
        if (!QTest::qWaitFor([&] { return messages->texts.contains(QStringLiteral("connected")); }, 10000))
            return nullptr;
        return bloc;
    }

private slots:
    void initTestCase()
    {
        // Started once for the suite. If this fails, Qt Test skips the test functions.
        broker = startCloudBroker();
        QVERIFY(broker);
    }

    // The port override is static and would outlast the suite; 0 is also what startCloudBroker()
    // sets when the broker has its usual port.
    void cleanupTestCase() { BlocTarnV4::setBrokerPortForTests(0); }

    void init()
    {
        home = std::make_unique<TestHome>();
        store = std::make_unique<TestStore>();
        peers = std::make_unique<CloudPeers>();
        QVERIFY(peers->listening);
        cloud = &peers->cloud;
        deployment = std::make_unique<TestDeployment>();
        peers->pointAt(*deployment);
        // Saved last, once the home and store of this test exist.
        storeSetting();
    }

    void cleanup()
    {
        // The fake cloud goes first and the home last, after the store that was created later than
        // it.
        peers.reset();
        deployment.reset();
        store.reset();
        home.reset();
    }

    // Login, playlists, broker: the exact login body, the token only in the playlist read's
    // header set, one 3.1 CONNECT as "kevtool-" + uuid with "KEV_API", then "connected".
    void roadToConnected()
    {
        // Stands before the Road, so that lines logged while the bloc is built are caught as well.
        DebugLogCapture log;
        const int connectsBefore = cloudConnects(*broker);
        Road road;
        // Binds the members by reference in the order Road declares them; a new or moved member
        // has to be followed here.
        auto& [bloc, messages, lists, context] = road;
        bloc.login();
        // Compares the whole list: a "disconnect" on the way to "connected" would make this time
        // out.
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts, QStringList { QStringLiteral("connected") }, 10000);

        const QList<FakeHttpRequest> logins = cloud->requestsTo("/api/v1/token-auth");
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].method, QByteArray("POST"));
        QCOMPARE(logins[0].body, QByteArray("{\"username\":\"dorvik@x.test\",\"password\":\"pw-cloud\"}"));
        QCOMPARE(logins[0].header("Accept"), QByteArray("application/json"));
        QCOMPARE(logins[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The full list of names shows that the login carries no Authorization header.
        QCOMPARE(logins[0].ownHeaderNames(), QByteArrayList({ "accept", "content-type" }));

        const QList<FakeHttpRequest> reads = cloud->requestsTo("/api/v1/playlist/list");
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads[0].method, QByteArray("GET"));
        QCOMPARE(reads[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(reads[0].header("Access-Control-Allow-Origin"), QByteArray("*"));
        QCOMPARE(reads[0].header("Access-Control-Allow-Methods"),
            QByteArray("GET, POST, OPTIONS, PUT, PATCH, DELETE"));

        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].size(), 2);
        QCOMPARE(lists[0][1].Name, QStringLiteral("Tin tối"));

        QCOMPARE(cloudConnects(*broker), connectsBefore + 1);
        // This is how mosquitto logs a CONNECT: p1 is protocol 3.1, c1 a clean session and k20 a
        // keep-alive of 20 seconds. The user wasn't stored by the suite, so "KEV_API" here is the
        // bloc's own default.
        const QString connectLine = QStringLiteral(" as kevtool-") + GlobalVariable::uuid()
            + QStringLiteral(" (p1, c1, k20, u'KEV_API')");
        QVERIFY2(broker->log().contains(connectLine), qPrintable(broker->log().right(600)));
        QVERIFY(log.contains(QStringLiteral("Run BlocTarnV4")));
        QVERIFY(log.contains(QStringLiteral("Run Loginpost")));
        QVERIFY(log.contains(QStringLiteral("MQTT onConnected")));
        // The token and both passwords may not show up in any captured line, even as part of a
        // longer one.
        for (const QString& secret : { QStringLiteral("tok-1"), kCloudPassword, broker->password() })
            QVERIFY2(!log.anyContains(secret), qPrintable(log.lines().join(QLatin1Char('\n'))));
        bloc.disconnectMqtt();
        QTRY_COMPARE(messages.texts.last(), QStringLiteral("disconnect"));
    }

    // Each failure of the road stops it with its text, or with no text for a reply of another
    // shape; none of them reaches the broker.
    void roadStops_data()
    {
        QTest::addColumn<FakeHttpReply>("login");
        QTest::addColumn<FakeHttpReply>("playlists");
        QTest::addColumn<int>("reads"); // playlist reads expected
        QTest::addColumn<QString>("message"); // empty: none
        // The good replies fill the half of the road that a row isn't about. After a failed login
        // the playlist reply is never asked for, hence 0 reads.
        const FakeHttpReply okLogin = FakeHttpReply::json(200, FakeCloud::loginReply("tok-1"));
        const FakeHttpReply okLists = FakeHttpReply::json(200, FakeCloud::samplePlaylists());
        QTest::newRow("login 401") << FakeHttpReply::text(401, "no") << okLists << 0 << "get token error";
        QTest::newRow("login refused") << FakeHttpReply::closed() << okLists << 0 << "get token error";
        QTest::newRow("login not JSON")
            << FakeHttpReply::json(200, "{\"token\":") << okLists << 0 << "get token error";
        // Readable JSON without the expected fields stops the road silently, unlike the broken
        // JSON of the row before, which gives an error text.
        QTest::newRow("login of another shape")
            << FakeHttpReply::json(200, "{\"token\":\"tok-1\"}") << okLists << 0 << QString();
        QTest::newRow("login a list") << FakeHttpReply::json(200, "[]") << okLists << 0 << QString();
        QTest::newRow("playlists 500")
            << okLogin << FakeHttpReply::text(500, "boom") << 1 << "playlist error";
        QTest::newRow("playlists refused") << okLogin << FakeHttpReply::closed() << 1 << "playlist error";
        QTest::newRow("playlists not JSON")
            << okLogin << FakeHttpReply::json(200, "[{\"ID\":") << 1 << "playlist error";
        // The JSON is readable and of the right shape, yet a bad date counts as a read error and
        // gives a text.
        QTest::newRow("CreatedAt does not parse")
            << okLogin
            << FakeHttpReply::json(
                   200, QByteArray(FakeCloud::samplePlaylists()).replace("2024-05-01T10:20:30Z", "yesterday"))
            << 1 << "playlist error";
        QTest::newRow("empty list") << okLogin << FakeHttpReply::json(200, "[]") << 1 << "playlist empty";
        QTest::newRow("playlists of another shape")
            << okLogin << FakeHttpReply::json(200, "{\"items\":[]}") << 1 << QString();
        QTest::newRow("a playlist without Medias")
            << okLogin << FakeHttpReply::json(200, "[{\"ID\":1}]") << 1 << QString();
        // Over 64 KiB, read off the window thread, with the same outcomes.
        const QByteArray many = manyPlaylists(300);
        // The token of 70000 bytes alone is past 65536. Taking off the last byte leaves the JSON
        // unfinished.
        QTest::newRow("login not JSON, over 64 KiB")
            << FakeHttpReply::json(200, FakeCloud::loginReply(QByteArray(70000, 't')).chopped(1)) << okLists
            << 0 << "get token error";
        QTest::newRow("playlists not JSON, over 64 KiB")
            << okLogin << FakeHttpReply::json(200, many.chopped(1)) << 1 << "playlist error";
        // Changes the last date only, so the fault comes after all other entries have been read.
        // 20 is the length of the date text it replaces.
        QTest::newRow("CreatedAt does not parse, over 64 KiB")
            << okLogin
            << FakeHttpReply::json(
                   200, QByteArray(many).replace(many.lastIndexOf("2024-05-01T10:20:30Z"), 20, "yesterday"))
            << 1 << "playlist error";
        QTest::newRow("playlists of another shape, over 64 KiB")
            << okLogin << FakeHttpReply::json(200, "{\"items\":" + many + "}") << 1 << QString();
    }

    void roadStops()
    {
        QFETCH(FakeHttpReply, login);
        QFETCH(FakeHttpReply, playlists);
        QFETCH(int, reads);
        QFETCH(QString, message);
        // Set before login(), since the first request can follow at once.
        cloud->setLogin(login);
        cloud->setPlaylists(playlists);
        const int connectsBefore = cloudConnects(*broker);
        BlocTarnV4 bloc;
        Messages messages(bloc);
        bloc.login();
        // One login plus the expected reads: 1 request when the login fails, 2 when the playlists
        // do.
        QVERIFY(cloud->server().waitForRequests(1 + reads));
        if (!message.isEmpty())
            QTRY_COMPARE(messages.texts, QStringList { message });
        // A row without a text has nothing to wait for, so this pause gives a stray text, read or
        // CONNECT the time to show up.
        QTest::qWait(300);
        // Qt sends a GET once more on a connection closed without an answer.
        QCOMPARE(cloud->requestsTo("/api/v1/playlist/list").isEmpty(), reads == 0);
        // Checked again after the pause to catch a second text that follows the expected one.
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(cloudConnects(*broker), connectsBefore);
    }

    // A wrong broker password: the refusal is logged, the status line goes to "disconnect".
    void wrongBrokerPassword()
    {
        // Replaces the setting from init() before the bloc exists. The cloud login stays right, so
        // the road gets as far as the broker.
        storeSetting(
            [](AppSetting& s) { s.setCredential(Credential::CloudBrokerPassword, QStringLiteral("nope")); });
        DebugLogCapture log;
        BlocTarnV4 bloc;
        Messages messages(bloc);
        bloc.login();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.anyStartsWith(QStringLiteral("client connection failed - disconnecting, status is ")), 10000);
        QVERIFY(log.anyStartsWith(QStringLiteral("Client exception - ")));
        // Waits for a text of its own, as the log line may come before the status is pushed.
        QTRY_VERIFY(!messages.texts.isEmpty());
        QVERIFY(!messages.texts.contains(QStringLiteral("connected")));
        QCOMPARE(messages.texts.last(), QStringLiteral("disconnect"));
        QVERIFY(!log.anyContains(QStringLiteral("nope")));
    }

    // A broker that goes and comes back: "disconnect" while it is away, "connected" again.
    void brokerRestart()
    {
        Messages* messages = nullptr;
        std::unique_ptr<Messages> holder;
        std::unique_ptr<BlocTarnV4> bloc = connectedBloc(messages, holder);
        QVERIFY(bloc);
        // Drops the first "connected", so the next comparison sees just what the loss of the
        // broker pushes.
        messages->texts.clear();
        broker->kill();
        QTRY_COMPARE_WITH_TIMEOUT(messages->texts, QStringList { QStringLiteral("disconnect") }, 5000);
        QVERIFY(broker->start());
        // Nothing calls login() again, so the bloc has to reconnect by itself. Just the last text
        // counts, because more of them may come while it tries.
        QTRY_COMPARE_WITH_TIMEOUT(messages->texts.last(), QStringLiteral("connected"), 15000);
        bloc->disconnectMqtt();
    }

    // Both show commands at fixed times, exactly as the device takes them; an id that is not
    // digits and a broker that is not connected send nothing.
    void showCommands()
    {
        // Subscribed before anything is sent: the commands aren't retained, and a later subscriber
        // would miss them.
        Watcher watcher(*broker);
        Messages* messages = nullptr;
        std::unique_ptr<Messages> holder;
        std::unique_ptr<BlocTarnV4> bloc = connectedBloc(messages, holder);
        QVERIFY(bloc);
        // Derived from the fixed moment: "created" is its second, "start" is 32000 seconds earlier
        // and "expired" 54000 seconds later. All three are whole seconds, so both commands carry
        // the same show.
        const QByteArray show = "{\"mid\":11111,\"version\":1111111111,\"prio\":3,\"summary\":\"testbantin\","
                                "\"mode\":2,\"repeat\":0,\"days\":127,\"ts\":[57358],\"ds\":[292],"
                                "\"created\":1714558830,\"start\":1714526830,\"expired\":1714612830,"
                                "\"files\":[{\"id\":501,\"index\":0}]}";
        QVERIFY(bloc->testPlayShow(QStringLiteral("20240001"), kFiles, at(123, 0)));
        // Local or UTC, one moment gives the same command.
        QVERIFY(bloc->removeShow(QStringLiteral("20240001"), kFiles, at(123, 456).toLocal()));
        QTRY_COMPARE(watcher.messages.size(), 2);
        // The show travels as base64 text inside the command. Play and remove differ in action,
        // description and "created_at".
        const auto command = [&show](int action, const char* description, const char* createdAt) {
            return "{\"id\":20240001,\"opcode\":70,\"data\":[{\"id\":0,\"show_id\":11111,\"show_info\":\""
                + show.toBase64() + "\",\"action\":" + QByteArray::number(action) + ",\"description\":\""
                + description + "\",\"version\":1111111111,\"created_at\":\"" + createdAt + "\"}]}";
        };
        QCOMPARE(watcher.messages[0].topic, QStringLiteral("h2/d/20240001"));
        // With 0 microseconds the time has three fraction digits; at(123, 456) below gives six.
        QCOMPARE(
            watcher.messages[0].payload, command(1, "create new and approve", "2024-05-01T10:20:30.123Z"));
        QCOMPARE(watcher.messages[0].qos, 1);
        // A retained command would be handed again to a device that subscribes later.
        QVERIFY(!watcher.messages[0].retain);
        QCOMPARE(watcher.messages[1].payload, command(4, "delete", "2024-05-01T10:20:30.123456Z"));

        // The clock of a command sent as the page sends it, read once: "created_at" with six
        // fraction digits once its microseconds are not 0, and the show's "created" its second.
        std::optional<DateTime> fine;
        // A clock reading can happen to have 0 microseconds, so up to 20 commands are sent until
        // one has not. `sent` is also the total the watcher should hold, and starts at 3 because
        // two commands have arrived already.
        for (int sent = 3; sent < 23 && !fine; ++sent) {
            QVERIFY(bloc->testPlayShow(QStringLiteral("20240001"), kFiles));
            QTRY_COMPARE(watcher.messages.size(), sent);
            const OrderedJson info = decodeJson(watcher.messages.last().payload).at("data").at(0);
            const QString createdAt = QString::fromStdString(info.at("created_at").get<std::string>());
            const DateTime at = DateTime::parse(createdAt);
            QVERIFY(at.isUtc());
            // Writing the parsed time again must give the same text, which ties the number of
            // fraction digits to the value.
            QCOMPARE(createdAt, at.toIso8601String());
            const OrderedJson shown = decodeJson(
                QByteArray::fromBase64(QByteArray::fromStdString(info.at("show_info").get<std::string>())));
            // Two clock readings could fall on either side of a full second and disagree here; one
            // reading can't.
            QCOMPARE(shown.at("created").get<qint64>(), at.secondsSinceEpoch());
            if (at.microsecond() != 0)
                fine = at;
        }
        QVERIFY(fine);
        QCOMPARE(fine->toIso8601String().size(), QStringLiteral("2024-05-01T10:20:30.123456Z").size());
        // The loop sends a varying number of commands, so the count is taken here to compare with
        // at the end.
        const qsizetype received = watcher.messages.size();

        DebugLogCapture log;
        // The id becomes part of the topic and stands unquoted in the JSON. "#" is a wildcard that
        // MQTT doesn't allow in a published topic, and the last id would add a second "opcode" to
        // the command.
        for (const QString& id :
            { QStringLiteral("12a"), QStringLiteral("#"), QStringLiteral("1,\"opcode\":28") })
            QVERIFY(!bloc->testPlayShow(id, kFiles));
        bloc->disconnectMqtt();
        QTRY_COMPARE(messages->texts.last(), QStringLiteral("disconnect"));
        // Drops the lines logged so far, so that exactly one line for each of the two refused
        // commands remains.
        log.clear();
        QVERIFY(!bloc->testPlayShow(QStringLiteral("20240001"), kFiles));
        QVERIFY(!bloc->removeShow(QStringLiteral("20240001"), kFiles));
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.anyStartsWith(QStringLiteral("show command not sent: ")));
        // Gives a command that was sent after all the time to reach the watcher.
        QTest::qWait(300);
        QCOMPARE(watcher.messages.size(), received);
        QCOMPARE(messages->texts.last(), QStringLiteral("disconnect"));
    }

    // A list over 64 KiB reaches the stream whole, and the road goes on to the broker.
    void aLongListIsRead()
    {
        cloud->setPlaylists(FakeHttpReply::json(200, manyPlaylists(300)));
        Road road;
        road.bloc.login();
        QTRY_COMPARE_WITH_TIMEOUT(road.messages.texts, QStringList { QStringLiteral("connected") }, 10000);
        QCOMPARE(road.lists.size(), 1);
        QCOMPARE(road.lists[0].size(), 600);
        // The last of 300 times 2 entries is the second sample, so neither the end nor the order
        // was lost.
        QCOMPARE(road.lists[0][599].Name, QStringLiteral("Tin tối"));
        road.bloc.disconnectMqtt();
    }

    // Disconnecting while a list over 64 KiB is being read ends the road too.
    void disconnectWhileALongListIsRead()
    {
        cloud->setPlaylists(FakeHttpReply::json(200, manyPlaylists(300)));
        const int connectsBefore = cloudConnects(*broker);
        // Has to be in place before the reply arrives, to hold its reading until release().
        HeldReplyWorker held;
        BlocTarnV4 bloc;
        Messages messages(bloc);
        bloc.login();
        QVERIFY(cloud->server().waitForRequests(2));
        // Both requests are in, but the reply still has to travel back and reach the held worker
        // before the disconnect.
        QTest::qWait(300);
        bloc.disconnectMqtt();
        // Released after the disconnect, so the finished list comes back to a road that has
        // already ended.
        held.release();
        QTest::qWait(1000);
        QCOMPARE(cloudConnects(*broker), connectsBefore);
        QVERIFY(messages.texts.isEmpty());
    }

    // Disconnecting while the playlist reply is delayed ends the road: the reply starts no
    // connection.
    void disconnectEndsTheRoad()
    {
        FakeHttpReply slow = FakeHttpReply::json(200, FakeCloud::samplePlaylists());
        // The read counts as received before its reply is due, which leaves 600 ms to disconnect
        // in between.
        slow.delayMs = 600;
        cloud->setPlaylists(slow);
        const int connectsBefore = cloudConnects(*broker);
        BlocTarnV4 bloc;
        Messages messages(bloc);
        bloc.login();
        QVERIFY(cloud->server().waitForRequests(2));
        bloc.disconnectMqtt();
        // Well past the 600 ms delay, so the reply would have had time to start a connection.
        QTest::qWait(1500);
        QCOMPARE(cloudConnects(*broker), connectsBefore);
        QVERIFY(messages.texts.isEmpty());
    }
};

// The tests need an event loop but no window, so a QCoreApplication is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBlocTarnV4)
#include "test_bloc_tarn_v4.moc"
