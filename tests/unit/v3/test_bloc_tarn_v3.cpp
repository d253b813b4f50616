/*
 * Runs BlocTarnV3 against two local HTTP fakes, one playing the device and one the administration
 * server, and checks both ends of each exchange. A test builds a Fixture, lets the bloc log in,
 * starts one operation, then compares the request the fake recorded with the stream values,
 * message texts and log lines that came out. Replies are scripted on the fake before the call that
 * should meet them. Because everything is asynchronous, positive checks poll with the QTRY macros,
 * while checks that nothing happened first let the event loop run for a fixed time.
 */
#include "bloc/bloc_tarn_v3.h"
#include "entity/app_setting.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "v3_bloc_fixture.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The Authorization value expected on device requests: user admin with the same password that
// Fixture stores as DeviceWebPassword, so the two must change together. Log checks use mid(6),
// which cuts the six characters of "Basic " and leaves the base64 part.
const QByteArray kBasic = "Basic " + QByteArray("admin:pw-device").toBase64();

// Every value a stream delivers, in order.
template <class T> struct Collect {
    // The QObject member also makes Collect non-copyable. That matters because the listener writes
    // through this, so the object has to stay where it was built while values can still arrive.
    QObject context;
    QList<T> values;
    explicit Collect(Stream<T>& stream)
    {
        // Listening starts in the constructor, so a Collect has to exist before the call whose
        // values it should see. The element type is deduced from the stream passed in.
        stream.listen(&context, [this](const T& value) { values.append(value); });
    }
};

// Settle the event loop so that late replies and queued deliveries have run.
void settle(int ms = 200)
{
    // qWait keeps processing events while it waits. A following check that something did not
    // happen is only as strong as this time: an effect that comes later than ms goes unnoticed.
    QTest::qWait(ms);
}

// The fake device on 127.0.0.2, a fake administration server, and the settings record with a
// device password, in a private HOME.
struct Fixture : V3BlocFixture {
    // The admin routes are set here because building a bloc already sends the login, so they must
    // answer before the first bloc exists. With storeSetting false nothing is saved, which gives
    // the bloc a store without a record.
    explicit Fixture(bool storeSetting = true)
        : V3BlocFixture(QHostAddress(QStringLiteral("127.0.0.2")))
    {
        admin.route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        if (storeSetting) {
            AppSetting setting = AppSetting::defaultRecord();
            // The secrets are distinct, recognisable texts, so that a search of the log can tell
            // which one leaked.
            setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
            setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
            setting.iotToken = QStringLiteral("iot-token-7f3a");
            app_setting::save(setting);
        }
    }

    // A bloc whose login has answered.
    std::unique_ptr<BlocTarnV3> bloc()
    {
        // The constructor itself sends the login. waitForRequests(1) shows that the request
        // reached the server, not that its answer came back, which is why a short settle follows.
        // qFatal is used since QVERIFY returns without a value and so cannot stand in a function
        // that returns one.
        auto made = std::make_unique<BlocTarnV3>();
        if (!admin.waitForRequests(1))
            qFatal("the bloc did not log in");
        settle(50);
        return made;
    }
};

} // namespace

// QTestLib runs each private slot as a test and calls a slot named like it with the suffix _data
// first to fill its rows. The tests share no state through members: each one builds its own
// Fixture, so they can run singly or in another order.
class TestBlocTarnV3 : public QObject {
    Q_OBJECT
private slots:
    void constructionStoresDefaultRecordAndLogsItWithoutCredentials()
    {
        // With no stored record, building the bloc must itself save the default one. The check
        // below reads it back through app_setting::load, not just through the bloc.
        Fixture f(false);
        // The capture has to start before the bloc is built, because the line looked for is
        // written during construction.
        DebugLogCapture log;
        auto bloc = f.bloc();
        QVERIFY(app_setting::load().has_value());
        QVERIFY(bloc->setting().has_value());
        QVERIFY(log.anyStartsWith(QStringLiteral("Run BlocTarnV3 {\"tester\"")));

        // A stored record with credentials and a token: none of them reaches any log line, nor
        // the Basic credential of the headers the page sends.
        Fixture g;
        DebugLogCapture log2;
        auto second = g.bloc();
        QVERIFY(log2.anyStartsWith(QStringLiteral("Run BlocTarnV3 {")));
        // The closing brace is part of the searched text, so this also pins serverPort as the last
        // field of the logged record.
        QVERIFY(log2.anyContains(QStringLiteral(",\"serverPort\":11883}")));
        for (const char* secret : { "pw-device", "pw-admin", "iot-token-7f3a", "tok-1" })
            QVERIFY2(!log2.anyContains(QString::fromLatin1(secret)), secret);
        // Searching for the base64 part alone also catches a line that prints the credential
        // without its "Basic " scheme.
        QVERIFY(!log2.anyContains(QString::fromLatin1(kBasic.mid(6))));
        // Even the key under which the password is stored must stay out of the log, so leaving out
        // just the value would not be enough.
        QVERIFY(
            !log2.anyContains(QString::fromLatin1(AppSetting::credentialKey(Credential::DeviceWebPassword))));
        QCOMPARE(g.admin.requests().first().path, QByteArray("/admin/login"));
    }

    void readsPushRecordsWithTheDeviceCredential_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("status") << QByteArray("/status.json") << "getDeviceStatus 200";
        QTest::newRow("about") << QByteArray("/about.json") << "getDeviceAbout 200";
        // An empty log line makes the test body skip its log check for this read.
        QTest::newRow("gsm") << QByteArray("/gsm.json") << QString();
        QTest::newRow("settings") << QByteArray("/settings.json") << "getDeviceSettings 200";
        QTest::newRow("classd") << QByteArray("/classd.json") << "getDeviceClassD 200";
        QTest::newRow("player") << QByteArray("/player.json") << "getPlayer 200";
        QTest::newRow("index") << QByteArray("/index.json") << "getDeviceInfo 200";
    }

    void readsPushRecordsWithTheDeviceCredential()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, logLine);
        Fixture f;
        auto bloc = f.bloc();
        DebugLogCapture log;
        // The expected record is parsed from the very resource the fake serves. The test therefore
        // shows that the bloc delivers what fromJson yields for that body; it does not check
        // fromJson itself.
        const OrderedJson sample = decodeJsonObject(f.device.resource(path));

        // Each read, what it pushes, and a check that it equals the device's record.
        struct Case {
            std::function<void()> start;
            // Each arrived compares the whole list with a list of one record, so a wrong record,
            // or a second push that has come by then, keeps it false until QTRY_VERIFY times out.
            std::function<bool()> arrived;
        };
        Collect status(bloc->streamDeviceStatus());
        Collect about(bloc->streamDeviceAbout());
        Collect gsm(bloc->streamDeviceGsm());
        Collect settings(bloc->streamDeviceSettings());
        Collect classD(bloc->streamDeviceClassD());
        Collect player(bloc->streamPlayer());
        Collect info(bloc->streamDeviceInfo());
        // The map is keyed by the same path as the data rows, so a new row needs an entry here
        // too. The lambdas capture by reference and rely on the bloc, the collectors and sample
        // declared above.
        const QMap<QByteArray, Case> cases {
            { "/status.json",
                { [&] { bloc->getDeviceStatus(); },
                    [&] { return status.values == QList { V3Status::fromJson(sample) }; } } },
            { "/about.json",
                { [&] { bloc->getDeviceAbout(); },
                    [&] { return about.values == QList { V3About::fromJson(sample) }; } } },
            { "/gsm.json",
                { [&] { bloc->getGsm(); },
                    [&] { return gsm.values == QList { V3Gsm::fromJson(sample) }; } } },
            { "/settings.json",
                { [&] { bloc->getDeviceSettings(); },
                    [&] { return settings.values == QList { V3Setting::fromJson(sample) }; } } },
            { "/classd.json",
                { [&] { bloc->getDeviceClassD(); },
                    [&] { return classD.values == QList { V3ClassD::fromJson(sample) }; } } },
            { "/player.json",
                { [&] { bloc->getPlayer(); },
                    [&] { return player.values == QList { V3Player::fromJson(sample) }; } } },
            { "/index.json",
                { [&] { bloc->getDeviceInfo(); },
                    [&] { return info.values == QList { V3Info::fromJson(sample) }; } } },
        };
        cases[path].start();
        QTRY_VERIFY(cases[path].arrived());
        const QList<FakeHttpRequest> sent = f.device.requestsTo(path);
        // One read must have made exactly one request by the time its record arrives, so a
        // repeated request before then fails here.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().header("Authorization"), kBasic);
        QCOMPARE(sent.first().header("Accept"), QByteArray("application/json"));
        if (!logLine.isEmpty())
            QVERIFY(log.contains(logLine));
    }

    void identityReadLogsHostUrlAndHeadersWithoutTheCredential()
    {
        Fixture f;
        auto bloc = f.bloc();
        // Capturing starts after the login, so the lines examined come from the identity read and
        // what follows it.
        DebugLogCapture log;
        bloc->getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        // waitForPath returns once the device has the request. The extra time lets the reply and
        // the steps after it write their lines too, so that the negative checks below cover them.
        settle();
        const QString url = f.device.baseUrl() + QStringLiteral("/index.json");
        QVERIFY(log.contains(QStringLiteral("127.0.0.2")));
        // The line is the full URL, " - " and the header set in braces, beginning with Accept. The
        // Authorization header is sent with the request but must be missing from this printed set.
        QVERIFY(log.anyStartsWith(url + QStringLiteral(" - {Accept: application/json")));
        QVERIFY(!log.anyContains(QStringLiteral("Authorization")));
        QVERIFY(!log.anyContains(QString::fromLatin1(kBasic.mid(6))));
    }

    // A bad reply of any resource leaves the stream on its last record, and the next good one
    // still arrives.
    void badRepliesLeaveTheLastRecord_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<FakeHttpReply>("reply");
        const QList<QByteArray> paths { "/status.json", "/about.json", "/gsm.json", "/settings.json",
            "/classd.json", "/player.json", "/index.json" };
        // Four failures for each of seven paths give 28 rows, and the five below make 33. They
        // differ in how far the reply gets: a bad status, JSON cut off in the middle, valid JSON
        // that is not an object, and a connection closed without an answer.
        for (const QByteArray& path : paths) {
            QTest::newRow(path + " 500") << path << FakeHttpReply::text(500, "boom");
            QTest::newRow(path + " malformed") << path << FakeHttpReply::json(200, "{\"uptime\":");
            QTest::newRow(path + " array") << path << FakeHttpReply::json(200, "[1,2]");
            QTest::newRow(path + " closed") << path << FakeHttpReply::closed();
        }
        // Wrong kinds inside an object.
        QTest::newRow("status sd number")
            << QByteArray("/status.json") << FakeHttpReply::json(200, R"({"sd":5})");
        QTest::newRow("settings sim text")
            << QByteArray("/settings.json") << FakeHttpReply::json(200, R"({"txtype":0,"sim":"1"})");
        QTest::newRow("player no playlist")
            << QByteArray("/player.json") << FakeHttpReply::json(200, R"({"audio":"x"})");
        // The body is a well-formed object whose time is a word, so the reply gets past the JSON
        // parser and has to be refused while the record is read.
        QTest::newRow("index bad time") << QByteArray("/index.json")
                                        << FakeHttpReply::json(200,
                                               R"({"tarnId":"a","vCode":"b","version":"c","time":"never",)"
                                               R"("lanIp":"d","lanSubnet":"e","lanGateway":"f"})");
        // A threshold with a fraction has to be refused, not rounded or cut to 5.
        QTest::newRow("classd threshold real")
            << QByteArray("/classd.json") << FakeHttpReply::json(200, R"({"threshold":5.5})");
    }

    void badRepliesLeaveTheLastRecord()
    {
        QFETCH(QByteArray, path);
        QFETCH(FakeHttpReply, reply);
        Fixture f;
        auto bloc = f.bloc();
        // One counter serves all seven streams, so a bad reply that pushed something on a stream
        // other than its own would be counted as well.
        int pushes = 0;
        QObject context;
        // The parameter is generic because the streams carry different record types, and one
        // listener has to fit them all.
        const auto count = [&](const auto&) { ++pushes; };
        bloc->streamDeviceStatus().listen(&context, count);
        bloc->streamDeviceAbout().listen(&context, count);
        bloc->streamDeviceGsm().listen(&context, count);
        bloc->streamDeviceSettings().listen(&context, count);
        bloc->streamDeviceClassD().listen(&context, count);
        bloc->streamPlayer().listen(&context, count);
        bloc->streamDeviceInfo().listen(&context, count);
        const QMap<QByteArray, std::function<void()>> start {
            { "/status.json", [&] { bloc->getDeviceStatus(); } },
            { "/about.json", [&] { bloc->getDeviceAbout(); } },
            { "/gsm.json", [&] { bloc->getGsm(); } },
            { "/settings.json", [&] { bloc->getDeviceSettings(); } },
            { "/classd.json", [&] { bloc->getDeviceClassD(); } },
            { "/player.json", [&] { bloc->getPlayer(); } },
            { "/index.json", [&] { bloc->getDeviceInfo(); } },
        };
        // The count goes 1, 1, 2: a good reply pushes once, the bad one adds nothing, and the good
        // one after it pushes again, which shows that the failure did not leave the read stuck.
        start[path]();
        QTRY_COMPARE(pushes, 1);
        f.device.script("GET", path, reply);
        start[path]();
        // This waits for the second request on the path, since the first was already recorded.
        // Without it, the unchanged count could be read before the bad reply was even sent.
        QVERIFY(f.device.waitForPath(path, 2));
        settle();
        QCOMPARE(pushes, 1);
        // Removing the script brings back the fake's normal resource. A script stays in force
        // until then, so the last read would otherwise meet the bad reply again.
        f.device.unscript("GET", path);
        start[path]();
        QTRY_COMPARE(pushes, 2);
    }

    void settingsFormIsExactAndShowsItsTexts()
    {
        Fixture f;
        auto bloc = f.bloc();
        // The collector keeps the texts of all three calls below, so the expected size grows by
        // one with each: 1, 2, 3.
        Collect messages(bloc->streamMessage());
        DebugLogCapture log;

        bloc->changeSettings(0, -1);
        QTRY_COMPARE(messages.values, QStringList { "change ethernet/esim success, waiting device reboot" });
        const FakeHttpRequest sent = f.device.requestsTo("/settings.htm").last();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The body is compared as bytes, so field order counts. The -1 goes out unchanged, and
        // txtVolumeDynamic carries two literal quote characters, each encoded as %22, not an empty
        // value.
        QCOMPARE(sent.body, QByteArray("slTxType=0&slSim=-1&txtVolumeDynamic=%22%22&txtSetCmd=3"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(sent.header("Authorization"), kBasic);
        // The log shows the same fields before encoding, with the two quotes as they are. This
        // line starts with changeDeviceInfo while the reply's line below starts with
        // changeSettings, and both texts are pinned.
        QVERIFY(log.contains(QStringLiteral(
            "changeDeviceInfo {slTxType: 0, slSim: -1, txtVolumeDynamic: \"\", txtSetCmd: 3}")));
        QVERIFY(log.contains(QStringLiteral("changeSettings 200")));

        f.device.script("POST", "/settings.htm", FakeHttpReply::text(500, "busy"));
        bloc->changeSettings(1, 1);
        QTRY_COMPARE(messages.values.size(), 2);
        // The text is built from the reply's body and then its status: "busy" and 500 give "fail
        // busy 500".
        QCOMPARE(messages.values.last(), QStringLiteral("fail busy 500"));

        f.device.script("POST", "/settings.htm", FakeHttpReply::closed());
        bloc->changeSettings(1, 1);
        QTRY_COMPARE(messages.values.size(), 3);
        // With no reply there is neither body nor status, and the wording of the failure is left
        // open. "fail " is five characters long, so a size above 5 shows that some reason follows
        // it.
        QVERIFY(messages.values.last().startsWith(QStringLiteral("fail ")));
        QVERIFY(messages.values.last().size() > 5);
    }

    void formWritesAreExact_data()
    {
        // The number picks the call in the test's switch, so rows and cases have to be kept in
        // step. An empty message column means that no text at all may be shown.
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("QLF preset")
            << 0 << QByteArray("/index.htm")
            << QByteArray(
                   "txtLanIp=192.0.2.7&txtLanSubnet=255.255.255.0&txtLanGateway=192.0.2.1"
                   "&txtBootstrapServer=https%3A%2F%2Fiot.example&slMqttSecurity=1&txtMqttServer=iot.example"
                   "&txtMqttPort=6668&txtThingId=&txtThingKey=&txtChannels=")
            << "changeConnectInfo 200"
            << "change connect info success, waiting device reboot";
        // The call passes a single argument, which becomes cfgMonitorCh=1. The other nine fields
        // are values the bloc has to add, so changing one of its defaults breaks this row.
        QTest::newRow("class-D 2-4") << 1 << QByteArray("/classd.htm")
                                     << QByteArray("cfgMonitorCh=1&cfgSzdLeft=0&cfgSzdRight=0&cfgMuteLeft=0"
                                                   "&cfgMuteRight=0&cfgThreshold=5&cfgSpk1Offset=20"
                                                   "&cfgSpk2Offset=20&cfgSpk3Offset=20&cfgSpk4Offset=20")
                                     << "classd 200" << QString();
        // The id is the mid that audioShowBody puts into the audio test show, so this request
        // names the same media.
        QTest::newRow("delete audio") << 2 << QByteArray("/media.htm") << QByteArray("slMid=33333&txtMdCmd=2")
                                      << "deleteAllMedia 200" << QString();
        // The URL holds characters with a meaning of their own in a form body or a URL, so it has
        // to be encoded whole: "://" becomes %3A%2F%2F and "@" becomes %40. The 60 and 0 of the
        // call end up in txtSbTime and txtSetCmd.
        QTest::newRow("streamback start")
            << 3 << QByteArray("/settings.htm")
            << QByteArray("txtSbUrl=icecast%3A%2F%2Fsource%3Apw%40host%3A8000%2Fm&txtSbTime=60&txtSetCmd=0")
            << "changeSettings 200" << QString();
    }

    void formWritesAreExact()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        QFETCH(QString, message);
        Fixture f;
        auto bloc = f.bloc();
        Collect messages(bloc->streamMessage());
        DebugLogCapture log;
        switch (which) {
        case 0:
            bloc->changeConnectInfo(QStringLiteral("https://iot.example"), QStringLiteral("iot.example"),
                6668, 1, QStringLiteral("192.0.2.7"), QStringLiteral("192.0.2.1"));
            break;
        case 1:
            bloc->classDCfgMonitorChannel(1);
            break;
        case 2:
            bloc->deleteAllMedia(33333);
            break;
        case 3:
            bloc->streamBack({ {}, QStringLiteral("icecast://source:pw@host:8000/m"), 60, 0 });
            break;
        }
        // A number without a case would start nothing, and the row would fail here when the wait
        // runs out.
        QVERIFY(f.device.waitForPath(path));
        QTRY_VERIFY(log.contains(logLine));
        QCOMPARE(f.device.requestsTo(path).first().body, body);
        // Gives a message that trails the log line time to appear, which matters most for the rows
        // that expect none.
        settle(50);
        QCOMPARE(messages.values, message.isEmpty() ? QStringList() : QStringList { message });
        // The streamback source URL carries the Icecast password: it must not be logged.
        QVERIFY(!log.anyContains(QStringLiteral("source:pw")));
    }

    void clockFormCarriesTheUnixSeconds()
    {
        Fixture f;
        auto bloc = f.bloc();
        DebugLogCapture log;
        // Taken before the call, as the lower bound. The upper bound is read when the check runs,
        // so the test holds however long the request takes: a start at 1000, a form stamped 1001
        // and a check at 1003 pass.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        bloc->setDeviceAdminSetTime();
        QVERIFY(f.device.waitForPath("/admin.htm"));
        const QByteArray body = f.device.requestsTo("/admin.htm").first().body;
        QVERIFY(body.startsWith("txtPassOld=&txtPassNew=&txtPassNewCfn=&txtCmd=3&txtRtc="));
        // txtRtc is the last field, so everything after the last '=' is its value. toLongLong
        // gives 0 for text that is not a number, and 0 fails the lower bound.
        const qint64 rtc = body.mid(body.lastIndexOf('=') + 1).toLongLong();
        QVERIFY(rtc >= before && rtc <= QDateTime::currentSecsSinceEpoch());
        QTRY_VERIFY(log.contains(QStringLiteral("getDeviceAdminSetTime 200")));
    }

    void ioPortsRoundTrip()
    {
        Fixture f;
        auto bloc = f.bloc();
        Collect ioct(bloc->streamIoct());
        Collect messages(bloc->streamMessage());

        // The starting point for the later comparisons: two ports, with the first one off.
        bloc->getIoct();
        QTRY_COMPARE(ioct.values.size(), 1);
        QCOMPARE(ioct.values.last().size(), 2);
        QCOMPARE(ioct.values.last().at(0).value, 0);

        bloc->ioctControl(1, 1); // "OFF" tapped: switch on
        QTRY_COMPARE(ioct.values.size(), 2);
        // The switch is a GET with its parameters in the query. Address 1 is the port at index 0
        // of the list, so the two numbers must not be mixed up.
        QCOMPARE(f.device.requestsTo("/io-ct.json").last().query, QByteArray("addr=1&cmd=1"));
        QCOMPARE(ioct.values.last().at(0).value, 1);
        // The second port must keep its value, since the reply concerns one port while the pushed
        // list holds both.
        QCOMPARE(ioct.values.last().at(1).value, 1);

        bloc->ioctControl(1, 0); // "ON" tapped: switch off
        QTRY_COMPARE(ioct.values.size(), 3);
        QCOMPARE(ioct.values.last().at(0).value, 0);

        // A reply naming no kept port pushes the list unchanged.
        f.device.script("GET", "/io-ct.json", FakeHttpReply::json(200, R"({"addr":9,"value":1})"));
        bloc->ioctControl(9, 1);
        QTRY_COMPARE(ioct.values.size(), 4);
        // Index 2 is the push that followed switching off. It is the reference for the rest of the
        // test, because nothing up to the empty list may change the ports.
        QCOMPARE(ioct.values.last(), ioct.values.at(2));

        // Failures keep the list and say so.
        f.device.script("GET", "/io.json", FakeHttpReply::text(500, "x"));
        bloc->getIoct();
        // A bad status gives the bare text. Further down, a body that cannot be parsed gives the
        // same text followed by a space and more detail, hence the startsWith there.
        QTRY_COMPARE(messages.values, QStringList { "lỗi lấy thông tin ioct" });
        f.device.script("GET", "/io.json", FakeHttpReply::json(200, "{\"devices\":"));
        bloc->getIoct();
        QTRY_COMPARE(messages.values.size(), 2);
        QVERIFY(messages.values.last().startsWith(QStringLiteral("lỗi lấy thông tin ioct ")));
        // ports() is the list the bloc itself keeps. Comparing it shows that a failed read neither
        // clears nor half-replaces that list.
        QCOMPARE(bloc->ports(), ioct.values.at(2));

        // A 200 with no ports replaces the list with the empty one and pushes it.
        f.device.script("GET", "/io.json", FakeHttpReply::json(200, R"({"devices":[],"schedules":[]})"));
        bloc->getIoct();
        // The count was 4 before the two failures, so reaching exactly 5 also shows that neither
        // of them pushed anything.
        QTRY_COMPARE(ioct.values.size(), 5);
        QVERIFY(ioct.values.last().isEmpty());
        QVERIFY(bloc->ports().isEmpty());
    }

    void healthCheckIsOnlineOnlyOn200()
    {
        Fixture f;
        auto bloc = f.bloc();
        Collect internet(bloc->streamInternet());
        bloc->checkInternet();
        // Each check adds one value to the list. The final list ends in two equal values, so a
        // result is delivered even when it repeats the one before it.
        QTRY_COMPARE(internet.values, QList<bool> { true });
        f.device.script("GET", "/api/health", FakeHttpReply::text(503, "down"));
        bloc->checkInternet();
        QTRY_COMPARE(internet.values, (QList<bool> { true, false }));
        f.device.script("GET", "/api/health", FakeHttpReply::closed());
        bloc->checkInternet();
        QTRY_COMPARE(internet.values, (QList<bool> { true, false, false }));
    }

    void testShowBodiesAreExact()
    {
        // expired is start plus duration plus 1800: 1000 + 600 + 1800 = 3400 here, and 1000 + 29 +
        // 1800 = 2829 for the audio show below. The frequency becomes kHz as text, 106.0 to
        // "106000", and the last argument fills ts. Comparing the full text pins the key order as
        // well.
        QCOMPARE(TarnV3Strategy::fmShowBody(106.0, 1000, 5),
            QByteArray(
                R"({"mid":11111,"summary":"TestAudio","prio":4,"mode":2,"repeat":0,"days":127,)"
                R"("ts":[5],"ds":[600],"start":1000,"expired":3400,"files":[{"id":276273,"index":0,)"
                R"("type":2,"size":0,"cs":0,"duration":600,"url":"106000"}],"version":1,"created":1000})"));
        QCOMPARE(TarnV3Strategy::audioShowBody(
                     QStringLiteral("https://files.example/t.mp3"), 77, 4096, 29, 1000, 86399),
            QByteArray(
                R"({"mid":33333,"summary":"TestAudio","prio":4,"mode":2,"repeat":0,"days":127,)"
                R"("ts":[86399],"ds":[29],"start":1000,"expired":2829,"files":[{"id":276273,"index":0,)"
                R"("type":3,"size":4096,"cs":77,"duration":29,"url":"https://files.example/t.mp3"}],)"
                R"("version":1,"created":1000})"));
        // A frequency whose kHz value is not exact in binary keeps its kHz.
        QVERIFY(TarnV3Strategy::fmShowBody(88.3, 0, 0).contains(R"("url":"88300")"));
    }

    void testShowsSendExactlyTheirTwoHeaders()
    {
        Fixture f;
        auto bloc = f.bloc();
        // Both shows are started without waiting between them, so their requests may arrive in
        // either order. The loop therefore recognises each by its mid and gathers the mids in a
        // set.
        bloc->sendShowFM({ {}, 106.0 });
        bloc->sendShowAudio({ {}, QStringLiteral("https://files.example/t.mp3"), 77, 4096, 29 });
        QVERIFY(f.device.waitForPath("/api/bullentin", 2));
        QSet<qint64> mids;
        for (const FakeHttpRequest& request : f.device.requestsTo("/api/bullentin")) {
            // Of the headers we choose only these two go out.
            QCOMPARE(request.ownHeaderNames(), (QByteArrayList { "authorization", "content-type" }));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Authorization"), kBasic);
            const OrderedJson body = decodeJsonObject(request.body);
            mids.insert(body["mid"].get<qint64>());
            // The start is set by the bloc and not known here, so the test checks the span: 600 +
            // 1800 = 2400 for the FM show and 29 + 1800 = 1829 for the audio show.
            QCOMPARE(body["expired"].get<qint64>() - body["start"].get<qint64>(),
                body["mid"] == 11111 ? 2400 : 1829);
        }
        QCOMPARE(mids, (QSet<qint64> { 11111, 33333 }));
    }

    // The device's answer to a test show reaches the log only: its body on 200, otherwise the
    // reason phrase or the failure after "sendShowAudio: ", for the FM show too.
    void testShowRepliesAreOnlyLogged_data()
    {
        QTest::addColumn<FakeHttpReply>("reply");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("200") << FakeHttpReply::text(200, "queued 11111") << "queued 11111";
        // The reply's body is "no", but the reason phrase of status 500 is what must be logged.
        QTest::newRow("500") << FakeHttpReply::text(500, "no") << "sendShowAudio: Internal Server Error";
        // The empty text stands for a failure whose exact wording is not fixed; the test then
        // checks the prefix and that something follows it.
        QTest::newRow("reset") << FakeHttpReply::closed() << QString();
    }

    void testShowRepliesAreOnlyLogged()
    {
        QFETCH(FakeHttpReply, reply);
        QFETCH(QString, logLine);
        Fixture f;
        auto bloc = f.bloc();
        Collect messages(bloc->streamMessage());
        DebugLogCapture log;
        f.device.script("POST", "/api/bullentin", reply);
        bloc->sendShowFM({ {}, 106.0 });
        QVERIFY(f.device.waitForPath("/api/bullentin"));
        if (logLine.isEmpty()) {
            QTRY_VERIFY(log.anyStartsWith(QStringLiteral("sendShowAudio: ")));
            // contains matches a whole line here, unlike anyStartsWith just above. Together they
            // ask for a line with the prefix and for no line that stops right after it.
            QVERIFY(!log.contains(QStringLiteral("sendShowAudio: ")));
        } else {
            QTRY_VERIFY(log.contains(logLine));
        }
        settle(50);
        QVERIFY(messages.values.isEmpty());
    }

    void registrationFollowsEachIdentityWithTheBareToken()
    {
        Fixture f;
        auto bloc = f.bloc();
        Collect messages(bloc->streamMessage());
        bloc->getDeviceInfo();
        // The login made while the bloc was built is the first request to this server, so the
        // registration is the second one, at index 1.
        QVERIFY(f.admin.waitForRequests(2));
        const FakeHttpRequest sent = f.admin.requests().at(1);
        QCOMPARE(sent.path, QByteArray("/admin/devices"));
        QCOMPARE(
            sent.body, QByteArray(R"({"ext_id":"V3TEST0001","name":"V3TEST0001","areas":",1703321984,"})"));
        // The header is the token from the login answer as it stands, with no scheme such as
        // "Bearer" before it.
        QCOMPARE(sent.header("Authorization"), QByteArray("tok-1"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        settle();
        QVERIFY(messages.values.isEmpty()); // 201: nothing to say

        // A device the server already holds: its answer is only logged.
        DebugLogCapture log;
        f.admin.route("POST", "/admin/devices", FakeHttpReply::text(409, "exists"));
        bloc->getDeviceInfo();
        QTRY_VERIFY(log.contains(QStringLiteral("createDevice - 409")));
        settle();
        QVERIFY(messages.values.isEmpty());

        // Closed before the answer: that is its failure, and it went out once.
        f.admin.route("POST", "/admin/devices", FakeHttpReply::closed());
        // Counting from here isolates the last attempt. A repeat after the closed connection would
        // make the difference 2 instead of 1, and the settle before the comparison gives it time
        // to arrive.
        const int before = f.admin.requestCount();
        bloc->getDeviceInfo();
        QTRY_COMPARE(messages.values, QStringList { QStringLiteral("thêm thiết bị lỗi Connection closed") });
        settle();
        QCOMPARE(f.admin.requestCount(), before + 1);
    }

    // An identity read answered before the login waits for it, then goes with its token; a
    // failed login lets it go without one.
    void registrationWaitsForTheConstructorsLogin_data()
    {
        // The row chooses the login's answer, and the other two columns are the headers the
        // registration must carry as a result.
        QTest::addColumn<FakeHttpReply>("login");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("login succeeds")
            << FakeHttpReply::json(200, R"({"token":"tok-1"})") << QByteArray("tok-1")
            << QByteArray("application/json; charset=utf-8");
        // Without a login the header set is empty: the body goes as plain text.
        QTest::newRow("login refused")
            << FakeHttpReply::text(401, "no") << QByteArray() << QByteArray("text/plain; charset=utf-8");
    }

    void registrationWaitsForTheConstructorsLogin()
    {
        QFETCH(FakeHttpReply, login);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, contentType);
        Fixture f;
        // The delay has to outlast the index read and the 300 ms settle below. Otherwise the login
        // could be answered before the test has looked, and a second request would then be
        // correct.
        login.delayMs = 700;
        f.admin.route("POST", "/admin/login", login);
        BlocTarnV3 bloc;
        bloc.getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        settle(300);
        QCOMPARE(f.admin.requestCount(), 1); // only the login so far
        // The second request may come once the login has been answered, about 700 ms in, whether
        // that answer was a success or a refusal.
        QVERIFY(f.admin.waitForRequests(2));
        const FakeHttpRequest sent = f.admin.requests().at(1);
        QCOMPARE(sent.path, QByteArray("/admin/devices"));
        QCOMPARE(sent.header("Authorization"), authorization);
        QCOMPARE(sent.header("Content-Type"), contentType);
        QCOMPARE(
            sent.body, QByteArray(R"({"ext_id":"V3TEST0001","name":"V3TEST0001","areas":",1703321984,"})"));
    }

    void noTextAfterDisposeAndNoCrashAfterDeletion()
    {
        Fixture f;
        auto bloc = f.bloc();
        Collect messages(bloc->streamMessage());
        FakeHttpReply late = FakeHttpReply::text(500, "late");
        late.delayMs = 300;
        f.device.script("POST", "/settings.htm", late);
        bloc->changeSettings(0, 1);
        // The request must be with the device before dispose is called, so that a reply is really
        // on its way. It arrives after 300 ms, within the 600 ms settle that follows.
        QVERIFY(f.device.waitForPath("/settings.htm"));
        bloc->dispose();
        settle(600);
        QVERIFY(messages.values.isEmpty());

        // A device that hangs: the window keeps running, and the bloc may go meanwhile.
        f.device.script("GET", "/status.json", FakeHttpReply::stalled());
        f.device.script("GET", "/io.json", FakeHttpReply::stalled());
        bloc->getDeviceStatus();
        bloc->getIoct();
        bool ticked = false;
        // If either hanging read held up the thread, the event loop could not run this timer, and
        // ticked would stay false.
        QTimer::singleShot(50, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        f.device.script("GET", "/about.json", late);
        bloc->getDeviceAbout();
        // Makes sure this read is under way before the bloc is deleted. With the two stalled
        // reads, three operations are then open at once.
        QVERIFY(f.device.waitForPath("/about.json"));
        bloc.reset();
        // Dropping the connections ends the stalled reads after their bloc is gone, and the
        // delayed reply falls within the same period. The settle lets whatever resumes from them
        // run; the test passes by not crashing, so no comparison follows.
        f.device.server().dropConnections();
        settle(600);
    }
};

// The guiless main provides a QCoreApplication, which is enough for the event loop, sockets and
// timers used here. The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestBlocTarnV3)
#include "test_bloc_tarn_v3.moc"
