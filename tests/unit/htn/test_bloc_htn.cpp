// The three edition blocs against the fake device, a fake administration server and the fake IoT
// platform: construction and login, the registration after the bootstrap check, where the IoT
// key comes from, the national commands as they reach the platform, and the edition texts.

#include "bloc/htn/bloc_htn.h"
#include "bloc/iot/iot_keys.h"
#include "entity/app_setting.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "unit/v3/v3_bloc_fixture.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kDevice = QStringLiteral("V3TEST0001"); // the sample identity's id, code "123456"

enum Edition { Brask, Obel, Sarn };

const char* editionName(int edition)
{
    return edition == Brask ? "brask" : edition == Obel ? "obel" : "sarn";
}

std::unique_ptr<V3FamilyBlocCore> makeBloc(int edition)
{
    switch (edition) {
    case Brask:
        return std::make_unique<BlocHtnBrask>();
    case Obel:
        return std::make_unique<BlocHtnObel>();
    default:
        return std::make_unique<BlocHtnSarn>();
    }
}

void settle(int ms = 200)
{
    QTest::qWait(ms);
}

qint64 integer(const OrderedJson& json, const char* key)
{
    return json.at(key).get<qint64>();
}

QString text(const OrderedJson& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

struct Fixture : V3BlocFixture {
    // `server` 1 with `serverAddress` on a second platform: the editions never read either.
    Fixture()
    {
        IotKeys::process().clear();
        admin.route("POST", "/admin/login", FakeHttpReply::json(200, "{\"token\":\"tok-1\"}"));
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, "{\"id\":1}"));
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        AppSetting setting = AppSetting::defaultRecord();
        setting.server = 1;
        setting.serverAddress = elsewhere.baseUrl();
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        app_setting::save(setting);
    }
    ~Fixture() { IotKeys::process().clear(); }

    // The edition's bloc with every message it shows kept, its login answered.
    V3FamilyBlocCore* open(int edition)
    {
        bloc = makeBloc(edition);
        bloc->streamMessage().listen(&context, [this](const QString& t) { shown << t; });
        if (!admin.waitForRequests(1))
            return nullptr;
        settle(100);
        return bloc.get();
    }
    QList<FakeHttpRequest> registrations() const
    {
        QList<FakeHttpRequest> posts = admin.requests();
        posts.removeIf([](const FakeHttpRequest& r) { return r.path != "/admin/devices"; });
        return posts;
    }

    FakeIotPlatform platform;
    FakeIotPlatform elsewhere;
    std::unique_ptr<V3FamilyBlocCore> bloc;
    QObject context;
    QStringList shown;
};

} // namespace

class TestBlocHtn : public QObject {
    Q_OBJECT
private slots:
    // Each construction writes its line and logs in, whatever the settings' server says.
    void constructionLogsAndLogsIn_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("line");
        QTest::newRow("brask") << int(Brask) << "Run BlocHtnBrask";
        QTest::newRow("obel") << int(Obel) << "Run BlocHtnObel";
        QTest::newRow("sarn") << int(Sarn) << "Run BlocHtnSarn";
    }
    void constructionLogsAndLogsIn()
    {
        QFETCH(int, edition);
        QFETCH(QString, line);
        Fixture f;
        DebugLogCapture log;
        QVERIFY(f.open(edition));
        QVERIFY(log.contains(line));
        QCOMPARE(f.admin.requests().first().path, QByteArray("/admin/login"));
    }

    // After an identity read the bootstrap check on the IoT platform decides. Brask counts any 200
    // as known; Obel and Sarn need the device's bootstrap record, and check once more after a
    // registration. A check without an answer (or with a body that is not JSON) counts as not
    // known; a record of the wrong shape ends the registration, logged, without a text. A record
    // without channels counts as known and leaves the key an earlier check gave. Nothing goes to
    // the settings' own server.
    void registrationAfterTheBootstrapCheck_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("status"); // of the check; 0: the platform is down
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("checks");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("message"); // the one text shown; empty: none
        QTest::addColumn<QString>("isIot"); // the check's log line; empty: none
        QTest::addColumn<bool>("keyBefore"); // an earlier check gave the device's key
        const QByteArray record = FakeIotPlatform::bootstrapBody(
            QStringLiteral("thing-9"), QStringLiteral("key-9"), { QStringLiteral("c-9") });
        const QString known = QStringLiteral("thiết bị đã được thêm lên hệ thống");
        const QString yes = QStringLiteral("isIot true");
        const QString no = QStringLiteral("isIot false");
        const QString none;
        QTest::newRow("brask 200, any body")
            << int(Brask) << 200 << QByteArray("not json") << 201 << 1 << false << known << yes << false;
        QTest::newRow("obel 200 record")
            << int(Obel) << 200 << record << 201 << 1 << false << known << yes << false;
        QTest::newRow("sarn 200 record")
            << int(Sarn) << 200 << record << 201 << 1 << false << known << yes << false;
        QTest::newRow("obel 200 not json, 201, second check")
            << int(Obel) << 200 << QByteArray("<html>") << 201 << 2 << true << "" << no << false;
        QTest::newRow("sarn 200 key missing")
            << int(Sarn) << 200 << QByteArray("{\"mainflux_id\":\"t\",\"mainflux_channels\":[]}") << 201 << 1
            << false << none << none << false;
        QTest::newRow("obel 200 wrong kind")
            << int(Obel) << 200
            << QByteArray("{\"mainflux_id\":\"t\",\"mainflux_key\":5,\"mainflux_channels\":[]}") << 201 << 1
            << false << none << none << false;
        QTest::newRow("sarn 200 not an object")
            << int(Sarn) << 200 << QByteArray("[1]") << 201 << 1 << false << none << none << false;
        QTest::newRow("brask 404, 201")
            << int(Brask) << 404 << QByteArray() << 201 << 1 << true << "" << no << false;
        QTest::newRow("obel 404, 201, second check")
            << int(Obel) << 404 << QByteArray() << 201 << 2 << true << "" << no << false;
        QTest::newRow("sarn 404, 201, second check")
            << int(Sarn) << 404 << QByteArray() << 201 << 2 << true << "" << no << false;
        QTest::newRow("obel 404, 409") << int(Obel) << 404 << QByteArray() << 409 << 1 << true
                                       << "thêm thiết bị lỗi 409:{\"error\":\"exists\"}" << no << false;
        // An answer that would send the body on elsewhere is shown as the answer it is.
        QTest::newRow("obel 404, 307") << int(Obel) << 404 << QByteArray() << 307 << 1 << true
                                       << "thêm thiết bị lỗi 307:{\"error\":\"exists\"}" << no << false;
        QTest::newRow("brask platform down")
            << int(Brask) << 0 << QByteArray() << 201 << 0 << true << "" << no << false;
        QTest::newRow("sarn platform down")
            << int(Sarn) << 0 << QByteArray() << 201 << 0 << true << "" << no << false;
        for (const int edition : { int(Brask), int(Obel), int(Sarn) })
            QTest::addRow("%s 404, closed without an answer", editionName(edition))
                << edition << 404 << QByteArray() << 0 << 1 << true
                << QStringLiteral("thêm thiết bị lỗi Connection closed") << no << false;
        QTest::newRow("obel platform down, 409")
            << int(Obel) << 0 << QByteArray() << 409 << 0 << true
            << "thêm thiết bị lỗi 409:{\"error\":\"exists\"}" << no << false;
        const QByteArray noChannel
            = FakeIotPlatform::bootstrapBody(QStringLiteral("thing-9"), QStringLiteral("key-9"), {});
        QTest::newRow("obel 200 without channels keeps the key")
            << int(Obel) << 200 << noChannel << 201 << 1 << false << known << yes << true;
        QTest::newRow("sarn 200 without channels keeps the key")
            << int(Sarn) << 200 << noChannel << 201 << 1 << false << known << yes << true;
        QTest::newRow("sarn 200 without channels, none held")
            << int(Sarn) << 200 << noChannel << 201 << 1 << false << known << yes << false;
    }
    void registrationAfterTheBootstrapCheck()
    {
        QFETCH(int, edition);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, created);
        QFETCH(int, checks);
        QFETCH(bool, posted);
        QFETCH(QString, message);
        QFETCH(QString, isIot);
        QFETCH(bool, keyBefore);
        Fixture f;
        const Bootstrap earlier { QStringLiteral("thing-9"), QStringLiteral("key-earlier"),
            { MainfluxChannel { QStringLiteral("c-earlier"), QStringLiteral("n"), {} } }, {} };
        if (keyBefore)
            IotKeys::process().takeBootstrap(kDevice, earlier);
        FakeHttpReply registration = created
            ? FakeHttpReply::json(created, created == 201 ? "{\"id\":1}" : "{\"error\":\"exists\"}")
            : FakeHttpReply::closed();
        if (created / 100 == 3)
            registration.headers.append({ QByteArray("Location"), QByteArray("/admin/devices/elsewhere") });
        f.admin.route("POST", "/admin/devices", registration);
        f.device.setResource("/index.json", FakeV3Device::sampleInfo());
        if (status)
            f.platform.setBootstrap(kDevice, FakeHttpReply::json(status, body));
        else
            f.platform.stop();
        V3FamilyBlocCore* bloc = f.open(edition);
        QVERIFY(bloc);
        DebugLogCapture log;
        bloc->getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        if (posted)
            QTRY_VERIFY(created ? log.anyStartsWith(QStringLiteral("createDevice - ")) : !f.shown.isEmpty());
        if (status)
            QTRY_COMPARE(f.platform.bootstrapRequests().size(), checks);
        settle(900);
        QVERIFY(f.elsewhere.bootstrapRequests().isEmpty());
        if (status) {
            const QList<FakeHttpRequest> sent = f.platform.bootstrapRequests();
            QCOMPARE(sent.size(), checks);
            for (const FakeHttpRequest& check : sent) {
                QCOMPARE(check.path, FakeIotPlatform::bootstrapPath(kDevice));
                QCOMPARE(check.header("Authorization"), QByteArray("123456"));
            }
        }
        QCOMPARE(f.registrations().size(), posted ? 1 : 0);
        if (posted)
            QCOMPARE(f.registrations().first().body, V3DeviceClient::registrationBody(kDevice));
        QCOMPARE(f.shown, message.isEmpty() ? QStringList() : QStringList { message });
        if (isIot.isEmpty()) {
            // The record of the wrong shape is logged with what is wrong in it.
            QVERIFY(!log.anyStartsWith(QStringLiteral("isIot")));
            QVERIFY(log.anyStartsWith(QStringLiteral("getBootstrap ")));
        } else {
            QVERIFY(log.contains(isIot));
        }
        // Brask's check never sets the key; a 200 record with a channel sets it for Obel and Sarn,
        // and one without keeps what was held.
        const QByteArray record = FakeIotPlatform::bootstrapBody(
            QStringLiteral("thing-9"), QStringLiteral("key-9"), { QStringLiteral("c-9") });
        const bool keyed = edition != Brask && status == 200 && body == record;
        const std::optional<IotTarget> target = IotKeys::process().targetFor(kDevice);
        QCOMPARE(target.has_value(), keyed || keyBefore);
        if (keyed)
            QCOMPARE(target->thingKey, QStringLiteral("key-9"));
        else if (keyBefore)
            QCOMPARE(target->thingKey, QStringLiteral("key-earlier"));
    }

    // The check goes at once, also while the bloc's login is under way, so Obel's commands have
    // the device's key without waiting for the login; only the registration waits for it, and
    // goes with its token.
    void onlyTheRegistrationWaitsForTheLogin()
    {
        Fixture f;
        f.admin.route("POST", "/admin/login", FakeHttpReply::stalled());
        f.platform.acceptMessages(QStringLiteral("c-9"));
        f.device.setResource("/index.json", FakeV3Device::sampleInfo());
        f.platform.setBootstrap(kDevice,
            FakeHttpReply::json(200,
                FakeIotPlatform::bootstrapBody(
                    QStringLiteral("thing-9"), QStringLiteral("key-9"), { QStringLiteral("c-9") })));
        auto* obel = static_cast<BlocHtnObel*>(f.open(Obel));
        QVERIFY(obel);
        obel->getDeviceInfo();
        QTRY_VERIFY(IotKeys::process().targetFor(kDevice).has_value());
        QTRY_COMPARE(f.shown, QStringList { "thiết bị đã được thêm lên hệ thống" });
        obel->deleteShowAudio(kDevice);
        QVERIFY(f.platform.waitForMessages(1));
        QTRY_COMPARE(f.shown.last(), QStringLiteral("success"));

        // Not known: the check is made, the registration waits for the login still unanswered.
        f.platform.setBootstrap(kDevice, FakeHttpReply::json(404, "{}"));
        obel->getDeviceInfo();
        QTRY_COMPARE(f.platform.bootstrapRequests().size(), 2);
        settle(400);
        QCOMPARE(f.registrations().size(), 0);
        f.bloc.reset(); // the page goes with the registration still waiting: nothing follows
        settle(200);
        QCOMPARE(f.registrations().size(), 0);

        FakeHttpReply login = FakeHttpReply::json(200, "{\"token\":\"tok-2\"}");
        login.delayMs = 600;
        f.admin.route("POST", "/admin/login", login);
        f.admin.clearRequests();
        obel = static_cast<BlocHtnObel*>(f.open(Obel));
        QVERIFY(obel);
        obel->getDeviceInfo();
        QTRY_COMPARE(f.registrations().size(), 1);
        QCOMPARE(f.registrations().first().header("Authorization"), QByteArray("tok-2"));
    }

    // Obel: the key and first channel of the bootstrap record carry the next command; another
    // device gets nothing sent, and a later record without a channel keeps them.
    void obelCommandsGoToTheFirstChannel()
    {
        Fixture f;
        f.platform.acceptMessages(QStringLiteral("c-first"));
        f.platform.acceptMessages(QStringLiteral("c-second"));
        f.device.setResource("/index.json", FakeV3Device::sampleInfo());
        f.platform.setBootstrap(kDevice,
            FakeHttpReply::json(200,
                FakeIotPlatform::bootstrapBody(QStringLiteral("thing-9"), QStringLiteral("k-obel"),
                    { QStringLiteral("c-first"), QStringLiteral("c-second") })));
        auto* bloc = static_cast<BlocHtnObel*>(f.open(Obel));
        QVERIFY(bloc);
        bloc->getDeviceInfo();
        QTRY_VERIFY(IotKeys::process().targetFor(kDevice).has_value());
        DebugLogCapture log;
        bloc->deleteShowAudio(kDevice);
        QVERIFY(f.platform.waitForMessages(1));
        const FakeHttpRequest sent = f.platform.messages().first();
        QCOMPARE(sent.path, FakeIotPlatform::messagePath(QStringLiteral("c-first")));
        QCOMPARE(sent.header("Authorization"), QByteArray("k-obel"));
        QTRY_COMPARE(f.shown.last(), QStringLiteral("success"));
        QVERIFY(!log.anyContains(QStringLiteral("k-obel")));

        bloc->deleteShowFM(QStringLiteral("V3OTHER"));
        QTRY_COMPARE(f.shown.last(), QStringLiteral("fail thingKey, channel empty"));

        // A later record without a channel (and with another key) leaves the device's key and
        // channel as they were.
        f.platform.setBootstrap(kDevice,
            FakeHttpReply::json(200,
                FakeIotPlatform::bootstrapBody(QStringLiteral("thing-9"), QStringLiteral("k-later"), {})));
        bloc->getDeviceInfo();
        QTRY_COMPARE(f.platform.bootstrapRequests().size(), 2);
        QTRY_COMPARE(f.shown.count(QStringLiteral("thiết bị đã được thêm lên hệ thống")), 2);
        QCOMPARE(IotKeys::process().targetFor(kDevice)->thingKey, QStringLiteral("k-obel"));
        bloc->deleteShowFM(kDevice);
        QVERIFY(f.platform.waitForMessages(2));
        QCOMPARE(f.platform.messages().last().path, FakeIotPlatform::messagePath(QStringLiteral("c-first")));
        QCOMPARE(f.platform.messages().last().header("Authorization"), QByteArray("k-obel"));
        QTRY_COMPARE(f.shown.last(), QStringLiteral("success"));
    }

    // Device A's check answers late, after the page has moved on to device B (a new identity
    // read) and B's own check gave B's key: A's record changes nothing, so B's commands go out with
    // B's key and channel. Obel and Sarn alike.
    void aLateBootstrapOfADeviceNoLongerShownChangesNothing_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("obel") << int(Obel);
        QTest::newRow("sarn") << int(Sarn);
    }
    void aLateBootstrapOfADeviceNoLongerShownChangesNothing()
    {
        QFETCH(int, edition);
        Fixture f;
        const QString deviceB = QStringLiteral("V3TEST0002");
        f.platform.acceptMessages(QStringLiteral("c-b"));
        FakeHttpReply lateA = FakeHttpReply::json(200,
            FakeIotPlatform::bootstrapBody(
                QStringLiteral("thing-a"), QStringLiteral("key-a"), { QStringLiteral("c-a") }));
        lateA.delayMs = 1500;
        f.platform.setBootstrap(kDevice, lateA);
        f.platform.setBootstrap(deviceB,
            FakeHttpReply::json(200,
                FakeIotPlatform::bootstrapBody(
                    QStringLiteral("thing-b"), QStringLiteral("key-b"), { QStringLiteral("c-b") })));
        f.device.setResource("/index.json", FakeV3Device::sampleInfo());
        V3FamilyBlocCore* bloc = f.open(edition);
        QVERIFY(bloc);
        bloc->getDeviceInfo();
        QTRY_COMPARE(f.platform.bootstrapRequests().size(), 1);
        f.device.setResource("/index.json",
            QByteArray(FakeV3Device::sampleInfo()).replace(kDevice.toLatin1(), deviceB.toLatin1()));
        bloc->getDeviceInfo();
        QTRY_VERIFY(IotKeys::process().targetFor(deviceB).has_value());
        // A's answer arrives and is handled: its device counts as known, as it is.
        const QString known = QStringLiteral("thiết bị đã được thêm lên hệ thống");
        QTRY_COMPARE_WITH_TIMEOUT(f.shown.count(known), 2, 10000);
        const std::optional<IotTarget> target = IotKeys::process().targetFor(deviceB);
        QVERIFY(target);
        QCOMPARE(target->thingKey, QStringLiteral("key-b"));
        QCOMPARE(target->channel, QStringLiteral("c-b"));
        QVERIFY(!IotKeys::process().targetFor(kDevice));
        const national_payload::Command command = national_payload::deleteAll(htn::sendTime());
        htn::sendNational(bloc->client(), deviceB, command);
        QVERIFY(f.platform.waitForMessages(1));
        QCOMPARE(f.platform.messages().first().path, FakeIotPlatform::messagePath(QStringLiteral("c-b")));
        QCOMPARE(f.platform.messages().first().header("Authorization"), QByteArray("key-b"));
        QTRY_COMPARE(f.shown.last(), QStringLiteral("success"));
    }

    // The national commands as they reach the platform: their code, "t" the send time and the
    // show's "ThoiGianSanXuat" one reading; Sarn's three-zone bulletin only with its sample, whose
    // signed queries stay out of the log; Sarn has no FM show. Brask sends the maker's shows.
    void nationalCommandsReachThePlatform()
    {
        Fixture f;
        f.platform.acceptMessages(QStringLiteral("chan-1"));
        IotKeys::process().takeIdentity(
            kDevice, QStringLiteral("thing-1"), QStringLiteral("key-1"), { QStringLiteral("chan-1") });
        auto* obel = static_cast<BlocHtnObel*>(f.open(Obel));
        QVERIFY(obel);
        obel->sendShowAudio({ kDevice, QStringLiteral("http://127.0.0.1/a b.mp3"), 7, 9, 3725 });
        obel->sendShowFM({ kDevice, 88.3 });
        obel->deleteShowFM(kDevice);
        QVERIFY(f.platform.waitForMessages(3));
        QHash<QString, OrderedJson> byId; // a payload by its "BanTinID" or "LichPhatID"
        for (const FakeHttpRequest& m : f.platform.messages()) {
            const OrderedJson command = FakeIotPlatform::command(m);
            const OrderedJson payload = FakeIotPlatform::payload(m);
            if (payload.contains("ThoiGianSanXuat")) {
                QCOMPARE(text(command, "n"), kDevice + QStringLiteral(":d:16"));
                QCOMPARE(integer(payload, "ThoiGianSanXuat"), integer(command, "t"));
                byId.insert(text(payload, "BanTinID"), payload);
            } else {
                QCOMPARE(text(command, "n"), kDevice + QStringLiteral(":d:22"));
                QVERIFY(integer(command, "t") > 0);
                byId.insert(QStringLiteral("delete ") + text(payload, "LichPhatID"), payload);
            }
        }
        QCOMPARE(text(byId.value(QStringLiteral("test-audio")), "ThoiLuong"), QStringLiteral("01:02:05"));
        QCOMPARE(text(byId.value(QStringLiteral("test-audio")), "NoiDung"),
            QStringLiteral("http://127.0.0.1/a b.mp3"));
        QCOMPARE(text(byId.value(QStringLiteral("test-fm")), "NoiDung"), QStringLiteral("88300"));
        QCOMPARE(
            text(byId.value(QStringLiteral("delete test-fm")), "TenLichPhat"), QStringLiteral("Test Audio"));
        f.bloc.reset();
        f.platform.server().clearRequests();
        f.shown.clear();

        f.admin.clearRequests();
        auto* sarn = static_cast<BlocHtnSarn*>(f.open(Sarn));
        QVERIFY(sarn);
        sarn->sendShowThreeZone(kDevice);
        QTRY_COMPARE(f.shown.value(0), QStringLiteral("fail sample not configured"));
        const QString signature = QStringLiteral("X-Amz-Signature=s3cr3t");
        f.deployment.set(QStringLiteral("sarn_sample/first_video_url"),
            QStringLiteral("http://127.0.0.1/v1.mp4?") + signature);
        f.deployment.set(
            QStringLiteral("sarn_sample/image_url"), QStringLiteral("http://127.0.0.1/i.png?") + signature);
        f.deployment.set(QStringLiteral("sarn_sample/second_video_url"),
            QStringLiteral("http://127.0.0.1/v2.mp4?") + signature);
        DebugLogCapture log;
        sarn->sendShowThreeZone(kDevice);
        sarn->deleteAll(kDevice);
        sarn->sendShowFM({ kDevice, 88.3 });
        sarn->sendShowAudio({ kDevice, QStringLiteral("http://127.0.0.1/v.mp4"), 0, 0, 29 });
        QVERIFY(f.platform.waitForMessages(3));
        settle(300);
        QCOMPARE(f.platform.messages().size(), 3);
        QStringList names;
        for (const FakeHttpRequest& m : f.platform.messages())
            names << text(FakeIotPlatform::command(m), "n");
        names.sort();
        QCOMPARE(names,
            QStringList({ kDevice + QStringLiteral(":d:16"), kDevice + QStringLiteral(":d:16"),
                kDevice + QStringLiteral(":d:23") }));
        QVERIFY(log.anyStartsWith(QStringLiteral("SEND MESSAGE: ")));
        QVERIFY(!log.anyContains(QStringLiteral("s3cr3t")));
        int signed_ = 0; // the device gets the links whole
        for (const FakeHttpRequest& m : f.platform.messages())
            signed_ += m.body.count("s3cr3t");
        QCOMPARE(signed_, 3);
        f.bloc.reset();
        f.platform.server().clearRequests();

        f.admin.clearRequests();
        BlocHtnBrask* brask = static_cast<BlocHtnBrask*>(f.open(Brask));
        QVERIFY(brask);
        brask->sendShowAudio({ kDevice, QStringLiteral("http://127.0.0.1/t.mp3"), 7, 9, 29, 1, 5 });
        QVERIFY(f.platform.waitForMessages(1));
        const OrderedJson show = FakeIotPlatform::payload(f.platform.messages().first()).at(0);
        QCOMPARE(integer(show, "show_id"), 33333);
        QCOMPARE(integer(show, "version"), 5);
    }

    // The edition texts of the settings write, the class-D form and reads, and the two player
    // records; no reply reaches a disposed bloc's message stream.
    void deviceWritesAndReads()
    {
        Fixture f;
        auto* obel = static_cast<BlocHtnObel*>(f.open(Obel));
        QVERIFY(obel);
        DebugLogCapture log;
        obel->changeSettings(0, 1);
        QTRY_COMPARE(f.shown.value(0), QStringLiteral("change ethernet/esim success, waiting device reboot"));
        QVERIFY(log.contains(QStringLiteral("changeSettings 200")));
        obel->classDCfgMonitorChannel(1);
        QVERIFY(f.device.waitForPath("/classd.htm"));
        QCOMPARE(f.device.requestsTo("/classd.htm").first().body,
            QByteArray(
                "cfgMonitorCh=1&cfgSzdLeft=0&cfgSzdRight=0&cfgMuteLeft=0&cfgMuteRight=0&cfgThreshold=5&"
                "cfgSpk1Offset=20&cfgSpk2Offset=20&cfgSpk3Offset=20&cfgSpk4Offset=20"));
        QTRY_VERIFY(log.contains(QStringLiteral("classd 200")));
        obel->getDeviceClassD();
        QTRY_VERIFY(log.contains(QStringLiteral("getDeviceClassD 200")));
        QCOMPARE(f.shown.size(), 1);

        f.device.setResource("/player.json",
            "{\"playlist\":[{\"mid\":\"test-audio\",\"cycle\":1,\"file\":\"a.mp3\",\"t_now\":5,\"t_end\":29}]"
            ","
            "\"audio\":\"on\",\"fm\":\"off\",\"silence\":\"no\"}");
        QList<V3PlayerString> players;
        obel->streamPlayer().listen(&f.context, [&players](const V3PlayerString& p) { players << p; });
        obel->getPlayer();
        QTRY_COMPARE(players.size(), 1);
        QCOMPARE(players.first().playlist.first().mid, QStringLiteral("test-audio"));

        obel->dispose();
        obel->changeSettings(1, 1);
        QVERIFY(f.device.waitForPath("/settings.htm", 2));
        settle(300);
        QCOMPARE(f.shown.size(), 1);
    }
};

QTEST_MAIN(TestBlocHtn)
#include "test_bloc_htn.moc"
