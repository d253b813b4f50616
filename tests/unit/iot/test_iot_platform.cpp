#include "../v3/v3_bloc_fixture.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/iot/iot_platform.h"
#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/app_setting.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "fakes/await_task.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"

#include <QtTest>

#include <memory>

namespace {

const QString kDevice = QStringLiteral("V3TEST0001"); // the fake device's identity
const QString kKey = QStringLiteral("thing-key-5c1d");
const QString kChannel = QStringLiteral("chan-1");
const QByteArray kMethods = "GET, POST, OPTIONS, PUT, PATCH, DELETE";

void settle(int ms = 200)
{
    QTest::qWait(ms);
}

// The headers a request carried, those Qt's stack adds left out, in the order they went.
QList<std::pair<QByteArray, QByteArray>> ownHeaders(const FakeHttpRequest& request)
{
    const QByteArrayList own = request.ownHeaderNames();
    QList<std::pair<QByteArray, QByteArray>> found;
    for (const auto& header : request.headers) {
        if (own.contains(header.first.toLower()))
            found.append(header);
    }
    return found;
}

QList<std::pair<QByteArray, QByteArray>> platformHeaders(const QByteArray& authorization)
{
    return { { "Accept", "application/json" }, { "Content-Type", "application/json; charset=utf-8" },
        { "Access-Control-Allow-Origin", "*" }, { "Access-Control-Allow-Methods", kMethods },
        { "Authorization", authorization } };
}

// A private HOME, the fake platform as the deployment's IoT platform, a sender on an owner of
// the test's own whose texts are collected, and the device's key held for kDevice.
struct SenderFixture {
    TestHome home;
    TestStore store;
    TestDeployment deployment;
    FakeIotPlatform platform;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    Stream<QString> message;
    QStringList messages;

    SenderFixture()
    {
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        platform.acceptMessages(kChannel);
        IotKeys::process().takeIdentity(kDevice, QStringLiteral("thing-1"), kKey, { kChannel });
        message.listen(owner.get(), [this](const QString& text) { messages << text; });
    }
    ~SenderFixture() { IotKeys::process().clear(); }

    IotPlatform iot() { return IotPlatform(owner.get(), message); }
};

// A v3 family put together from the shared pieces with the bootstrap check as its pre-check,
// as the encoder's strategy does, on the settings record the test gives.
class BootstrapStrategy : public V3FamilyStrategy {
public:
    explicit BootstrapStrategy(std::shared_ptr<std::optional<AppSetting>> setting)
        : m_setting(std::move(setting))
    {
    }
    V3DeviceClient::FormWrite settingsForm(int, int) const override { return {}; }
    V3DeviceClient::Registration registration(
        V3DeviceClient& client, const QString& deviceId, const QString& vCode) override
    {
        const IotPlatform iot = IotPlatform::of(client);
        return iot.registration(deviceId, vCode, iot.bootstrapBaseUrl(*m_setting));
    }
    QCoro::Task<> sendShowAudio(V3DeviceClient&, AudioShow) override { co_return; }
    QCoro::Task<> sendShowFM(V3DeviceClient&, FmShow) override { co_return; }
    QCoro::Task<> streamBack(V3DeviceClient&, Streamback) override { co_return; }

private:
    std::shared_ptr<std::optional<AppSetting>> m_setting;
};

class BootstrapBloc : public V3FamilyBloc<V3Info, V3PlayerString> {
public:
    explicit BootstrapBloc(std::shared_ptr<std::optional<AppSetting>> setting)
        : V3FamilyBloc(std::make_unique<BootstrapStrategy>(std::move(setting)), V3Links::process(),
            label_print::LabelFamily::HtnObel)
    {
    }
};

struct RegistrationFixture : V3BlocFixture {
    FakeIotPlatform platform;
    std::shared_ptr<std::optional<AppSetting>> setting
        = std::make_shared<std::optional<AppSetting>>(AppSetting::defaultRecord());
    BootstrapBloc bloc { setting };
    QObject context;
    QStringList messages;

    RegistrationFixture()
    {
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, "{}"));
        bloc.streamMessage().listen(&context, [this](const QString& text) { messages << text; });
    }
    QList<FakeHttpRequest> registrations() const
    {
        QList<FakeHttpRequest> found;
        for (const FakeHttpRequest& request : admin.requests()) {
            if (request.path == "/admin/devices")
                found.append(request);
        }
        return found;
    }
};

QByteArray identityWithId(const QByteArray& tarnId)
{
    QByteArray info = FakeV3Device::sampleInfo();
    info.replace("\"V3TEST0001\"", "\"" + tarnId + "\"");
    return info;
}

} // namespace

class TestIotPlatform : public QObject {
    Q_OBJECT
private slots:
    // One command: the channel's endpoint, the five headers in order with the bare key, the
    // envelope as the body, both log lines, and the key in no log line.
    void commandGoesToTheDevicesChannelWithItsKey()
    {
        SenderFixture f;
        DebugLogCapture log;
        const IotCommand command = iot::streambackCommand(iot::streambackStop(kDevice));
        auto sending = f.iot().sendMessage(command);
        QVERIFY(f.platform.waitForMessages(1));
        const FakeHttpRequest sent = f.platform.messages().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, FakeIotPlatform::messagePath(kChannel));
        QCOMPARE(ownHeaders(sent), platformHeaders(kKey.toUtf8()));
        QCOMPARE(sent.body, command.text());
        QTRY_COMPARE(f.messages, QStringList { "success" });
        const QString url = f.platform.baseUrl() + QStringLiteral("/http/channels/chan-1/messages/virelv3/d");
        const qsizetype first
            = log.lines().indexOf(QStringLiteral("SEND MESSAGE: ") + QString::fromUtf8(command.text()));
        QVERIFY(first >= 0);
        QCOMPARE(log.lines().value(first + 1), QStringLiteral("SEND MESSAGE: ") + url);
        QVERIFY(!log.anyContains(kKey));
    }

    void replyStatusDecidesTheText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("202 with a body")
            << 202 << QByteArray("{\"queued\":true}") << QStringLiteral("success");
        QTest::newRow("202 empty") << 202 << QByteArray() << QStringLiteral("success");
        QTest::newRow("200 is not success") << 200 << QByteArray("ok") << QStringLiteral("fail ok 200");
        QTest::newRow("401") << 401 << QByteArray("{\"error\":\"missing or invalid credentials\"}")
                             << QStringLiteral("fail {\"error\":\"missing or invalid credentials\"} 401");
        QTest::newRow("500 empty") << 500 << QByteArray() << QStringLiteral("fail  500");
        QTest::newRow("closed without an answer")
            << 0 << QByteArray() << QStringLiteral("fail Connection closed}");
    }
    void replyStatusDecidesTheText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        SenderFixture f;
        f.platform.setMessageReply(status ? FakeHttpReply::text(status, body) : FakeHttpReply::closed());
        auto sending = f.iot().sendMessage(iot::streambackCommand(iot::streambackStop(kDevice)));
        QTRY_COMPARE(f.messages, QStringList { text });
        settle(200);
        QCOMPARE(f.platform.messages().size(), 1); // nothing is retried
    }

    void unreachablePlatformGivesTheFailureWithABrace()
    {
        SenderFixture f;
        f.platform.stop();
        auto sending = f.iot().sendMessage(iot::streambackCommand(iot::streambackStop(kDevice)));
        QTRY_COMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().startsWith(QStringLiteral("fail ")) && f.messages.first().size() > 6
                && f.messages.first().endsWith(QLatin1Char('}')),
            qPrintable(f.messages.first()));
    }

    // No key of the command's own device: refused, nothing on the wire or in the log.
    void commandWithoutItsDevicesKeyIsRefused()
    {
        SenderFixture f;
        DebugLogCapture log;
        const auto refuse = [&](const QString& deviceId) {
            f.messages.clear();
            auto sending = f.iot().sendMessage(iot::streambackCommand(iot::streambackStop(deviceId)));
            QTRY_COMPARE(f.messages, QStringList { "fail thingKey, channel empty" });
        };
        refuse(QStringLiteral("OTHER0002")); // another device's key is held
        refuse(QString()); // no device read yet
        IotKeys::process().takeIdentity(kDevice, QStringLiteral("thing-1"), QString(), { kChannel });
        refuse(kDevice); // the device's identity came without a key
        settle(100);
        QCOMPARE(f.platform.messages().size(), 0);
        QVERIFY(!log.anyStartsWith(QStringLiteral("SEND MESSAGE: ")));
    }

    void serverSettingDoesNotMoveCommands()
    {
        SenderFixture f;
        FakeHttpServer ownServer;
        QVERIFY(ownServer.listen());
        AppSetting setting = AppSetting::defaultRecord();
        setting.server = 1;
        setting.serverAddress = ownServer.baseUrl();
        app_setting::save(setting);
        auto sending = f.iot().sendMessage(iot::streambackCommand(iot::streambackStop(kDevice)));
        QTRY_COMPARE(f.messages, QStringList { "success" });
        QCOMPARE(f.platform.messages().size(), 1);
        QCOMPARE(ownServer.requestCount(), 0);
    }

    // "Xóa" of a page: both deletes, each followed by a streamback stop; the streamback start
    // carries the source password on the wire and never in the log.
    void writersSendEveryCommandAndMaskTheSourcePassword()
    {
        SenderFixture f;
        DebugLogCapture log;
        IotPlatform iot = f.iot();
        const iot::ClockReading clock = iot::readClock();
        iot.sendShowInfo({ kDevice, QStringLiteral("http://files.test/a.mp3"), 1, 2, 29, 4, 5 }, clock);
        iot.sendShowFM({ kDevice, 88.3, 4, 5 }, clock);
        QVERIFY(f.platform.waitForMessages(4));
        QStringList kinds;
        for (const FakeHttpRequest& sent : f.platform.messages()) {
            const OrderedJson command = FakeIotPlatform::command(sent);
            const OrderedJson payload = FakeIotPlatform::payload(sent);
            const QString name = QString::fromStdString(command.at("n").get<std::string>());
            if (name.endsWith(QLatin1String(":d:18"))) {
                QCOMPARE(command.at("t").get<qint64>(), 0);
                QCOMPARE(encodeJson(payload), QByteArray("{\"stream_url\":\"\",\"cmd\":2,\"timeout\":600}"));
                kinds << QStringLiteral("stop");
            } else {
                QCOMPARE(command.at("t").get<qint64>(), clock.now);
                kinds << QString::number(payload.at(0).at("show_id").get<qint64>());
            }
        }
        kinds.sort();
        QCOMPARE(kinds, (QStringList { "11111", "33333", "stop", "stop" }));
        QTRY_COMPARE(f.messages.size(), 4);

        // The password escaped, or as typed with "/", "?", "#", "@" and ":" in it.
        qsizetype sent = 4;
        for (const char* password : { "s3cr%3Et", "s3cr/e?t#x@y:z" }) {
            const QString source = QStringLiteral("icecast://source:") + QString::fromUtf8(password)
                + QStringLiteral("@127.0.0.1:1724/dorvik_test");
            log.clear();
            iot.streamBack({ kDevice, source, 300, 0 });
            QVERIFY(f.platform.waitForMessages(++sent));
            const FakeHttpRequest start = f.platform.messages().last();
            QCOMPARE(
                QString::fromStdString(FakeIotPlatform::payload(start).at("stream_url").get<std::string>()),
                source);
            QVERIFY(log.anyStartsWith(QStringLiteral("SEND MESSAGE: ")));
            QVERIFY(log.anyContains(QStringLiteral("icecast://source:********@127.0.0.1:1724/dorvik_test")));
            for (const char* part : { "s3cr", "x@y", "y:z" })
                QVERIFY2(!log.anyContains(QString::fromUtf8(part)), part);
        }
    }

    // A confirmed bulletin goes with "t" its creation, the second its bulletin names "created".
    void bulletinCarriesItsCreationAsT()
    {
        SenderFixture f;
        RecordCreate record;
        record.mid = 77;
        record.summary = QStringLiteral("Bản tin trưa");
        record.created = *DateTime::local(2026, 12, 15, 11, 45, 30, 900);
        record.start = *DateTime::local(2026, 12, 16);
        record.expired = *DateTime::local(2026, 12, 31);
        f.iot().createRecord(record, kDevice);
        QVERIFY(f.platform.waitForMessages(1));
        const FakeHttpRequest sent = f.platform.messages().first();
        const OrderedJson showInfo = FakeIotPlatform::payload(sent).at(0);
        const OrderedJson bulletin = decodeJson(
            QByteArray::fromBase64(QByteArray::fromStdString(showInfo.at("show_info").get<std::string>())));
        QCOMPARE(FakeIotPlatform::command(sent).at("t").get<qint64>(), bulletin.at("created").get<qint64>());
        QCOMPARE(bulletin.at("summary").get<std::string>(), std::string("Bản tin trưa"));
        QVERIFY(sent.body.contains("\\\"description\\\":\\\"Bản tin trưa\\\""));
    }

    void replyAfterTheBlocWentTouchesNothing()
    {
        SenderFixture f;
        FakeHttpReply late = FakeHttpReply::json(202, "{}");
        late.delayMs = 300;
        f.platform.setMessageReply(late);
        auto sending = f.iot().sendMessage(iot::streambackCommand(iot::streambackStop(kDevice)));
        QVERIFY(f.platform.waitForMessages(1));
        f.owner.reset();
        settle(600);
        QVERIFY(f.messages.isEmpty());
    }

    // The id is one path segment whatever it holds; the code alone authorises the check.
    void bootstrapCheckRequest_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << kDevice << QByteArray("/things/bootstrap/V3TEST0001");
        QTest::newRow("slash and query")
            << QStringLiteral("a/b?c") << QByteArray("/things/bootstrap/a%2Fb%3Fc");
        QTest::newRow("fragment, percent, blank")
            << QStringLiteral("x#y%z w") << QByteArray("/things/bootstrap/x%23y%25z%20w");
        QTest::newRow("dots inside a segment")
            << QStringLiteral("a..b") << QByteArray("/things/bootstrap/a..b");
        QTest::newRow("dot segment") << QStringLiteral("..") << QByteArray();
        QTest::newRow("single dot") << QStringLiteral(".") << QByteArray();
        QTest::newRow("2048 characters")
            << QString(2048, u'i') << "/things/bootstrap/" + QByteArray(2048, 'i');
        QTest::newRow("longer than a request line") << QString(2049, u'i') << QByteArray();
    }
    void bootstrapCheckRequest()
    {
        QFETCH(QString, deviceId);
        QFETCH(QByteArray, path);
        SenderFixture f;
        f.platform.setBootstrap(deviceId, FakeHttpReply::json(200, "{}"));
        IotPlatform iot = f.iot();
        const BootstrapAnswer answer = test_support::awaitTask(
            iot.getBootstrap(deviceId, QStringLiteral("vc 1/2"), f.platform.baseUrl()));
        if (path.isEmpty()) {
            QCOMPARE(answer.check.result, V3DeviceClient::KnownCheck::Result::Failed);
            QCOMPARE(f.platform.bootstrapRequests().size(), 0);
            return;
        }
        QCOMPARE(answer.check.result, V3DeviceClient::KnownCheck::Result::Known);
        QCOMPARE(answer.body, QByteArray("{}"));
        const FakeHttpRequest sent = f.platform.bootstrapRequests().value(0);
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, path);
        QVERIFY(sent.query.isEmpty());
        QCOMPARE(ownHeaders(sent).last(), (std::pair<QByteArray, QByteArray>("Authorization", "vc 1/2")));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("Access-Control-Allow-Methods"), kMethods);
    }

    // 200 known: no registration. Another status: registered, 201 silently, else its text.
    void registrationFollowsTheBootstrapCheck()
    {
        RegistrationFixture f;
        DebugLogCapture log;
        f.platform.setBootstrap(kDevice, FakeHttpReply::json(200, "{}"));
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.messages, QStringList { "thiết bị đã được thêm lên hệ thống" });
        QVERIFY(log.contains(QStringLiteral("isIot true")));
        QCOMPARE(f.platform.bootstrapRequests().first().header("Authorization"), QByteArray("123456"));
        settle(100);
        QCOMPARE(f.registrations().size(), 0);

        f.messages.clear();
        f.platform.setBootstrap(kDevice, FakeHttpReply::json(404, "{\"error\":\"not found\"}"));
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.registrations().size(), 1);
        QVERIFY(log.contains(QStringLiteral("isIot false")));
        QTRY_VERIFY(log.contains(QStringLiteral("createDevice - 201")));
        settle(100);
        QVERIFY(f.messages.isEmpty());

        f.admin.route("POST", "/admin/devices", FakeHttpReply::text(200, "already"));
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.messages, QStringList { "thêm thiết bị lỗi 200:already" });
    }

    // A check without an answer counts as not known: the device is registered, and nothing is
    // shown for the check.
    void failedCheckCountsAsNotKnown()
    {
        RegistrationFixture f;
        DebugLogCapture log;
        f.platform.stop();
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.registrations().size(), 1);
        QVERIFY(log.contains(QStringLiteral("isIot false")));
        QVERIFY(log.anyStartsWith(QStringLiteral("getBootstrap ")));
        QTRY_VERIFY(log.contains(QStringLiteral("createDevice - 201")));

        f.setting->reset(); // the bloc holds no settings record: no check is made
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.registrations().size(), 2);
        QCOMPARE(f.registrations().last().body, V3DeviceClient::registrationBody(kDevice));
        settle(100);
        QCOMPARE(f.platform.bootstrapRequests().size(), 0);
        QVERIFY(f.messages.isEmpty());
    }

    void ownServerAnswersTheCheckWhenChosen()
    {
        RegistrationFixture f;
        FakeIotPlatform own;
        own.setBootstrap(kDevice, FakeHttpReply::json(200, "{}"));
        AppSetting setting = AppSetting::defaultRecord();
        setting.server = 1;
        setting.serverAddress = own.baseUrl();
        *f.setting = setting;
        f.bloc.getDeviceInfo();
        QTRY_COMPARE(f.messages, QStringList { "thiết bị đã được thêm lên hệ thống" });
        QCOMPARE(own.bootstrapRequests().size(), 1);
        QCOMPARE(f.platform.bootstrapRequests().size(), 0);
    }

    // An identity without an id starts no registration, here and on the v3 gateway.
    void emptyDeviceIdRegistersNothing()
    {
        RegistrationFixture f;
        f.device.setResource("/index.json", identityWithId(""));
        DebugLogCapture log;
        f.bloc.getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        f.admin.route("POST", "/admin/login", FakeHttpReply::json(200, "{\"token\":\"tok-1\"}"));
        BlocTarnV3 gateway;
        gateway.getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json", 2));
        settle(400);
        QCOMPARE(f.platform.bootstrapRequests().size(), 0);
        QCOMPARE(f.registrations().size(), 0);
        QVERIFY(!log.anyStartsWith(QStringLiteral("isIot")));
        QVERIFY(f.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIotPlatform)
#include "test_iot_platform.moc"
