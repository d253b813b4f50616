// BlocEncV3 against the fake device, a fake administration server and the fake IoT platform:
// construction and login, the identity read's log lines, and the registration's pre-check.

#include "../v3/v3_bloc_fixture.h"
#include "bloc/bloc_enc_v3.h"
#include "entity/app_setting.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "platform/store.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

void settle(int ms = 200)
{
    QTest::qWait(ms);
}

QByteArray identity(const QString& tarnId)
{
    OrderedJson json = decodeJsonObject(FakeV3Device::sampleEncV3Info());
    json["tarnId"] = tarnId.toStdString();
    return encodeJson(json);
}

struct Fixture : V3BlocFixture {
    // `adjust` changes the stored record; without `store` none is stored.
    explicit Fixture(const std::function<void(AppSetting&)>& adjust = {}, bool store = true)
    {
        admin.route("POST", "/admin/login", FakeHttpReply::json(200, "{\"token\":\"tok-1\"}"));
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, "{\"id\":1}"));
        device.setResource("/index.json", FakeV3Device::sampleEncV3Info());
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        if (!store)
            return;
        AppSetting setting = AppSetting::defaultRecord();
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        if (adjust)
            adjust(setting);
        app_setting::save(setting);
    }

    FakeIotPlatform platform;
};

} // namespace

class TestBlocEncV3 : public QObject {
    Q_OBJECT
private slots:
    // Without a stored record the default one is stored and used: its server 0 logs in.
    void constructionStoresTheDefaultAndLogsIn()
    {
        Fixture f({}, false);
        DebugLogCapture log;
        BlocEncV3 bloc;
        QVERIFY(log.contains(QStringLiteral("Run BlocEncV3")));
        QVERIFY(app_setting::load().has_value());
        QVERIFY(bloc.setting().has_value());
        QVERIFY(f.admin.waitForRequests(1));
        QCOMPARE(f.admin.requests().first().path, QByteArray("/admin/login"));
    }

    // With the own server chosen there is no login.
    void ownServerDoesNotLogIn()
    {
        Fixture f([](AppSetting& s) { s.server = 1; });
        BlocEncV3 bloc;
        settle(500);
        QVERIFY(f.admin.requests().isEmpty());
    }

    // The identity read logs the host, then the URL alone, before its reply.
    void identityReadLogsHostThenUrl()
    {
        Fixture f([](AppSetting& s) { s.server = 1; });
        BlocEncV3 bloc;
        DebugLogCapture log;
        bloc.getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        QTRY_VERIFY(log.contains(QStringLiteral("getDeviceInfo 200")));
        const QStringList lines = log.lines();
        const qsizetype host = lines.indexOf(QStringLiteral("127.0.0.1"));
        QVERIFY(host >= 0);
        QCOMPARE(lines.value(host + 1), f.device.baseUrl() + QStringLiteral("/index.json"));
        QVERIFY(lines.indexOf(QStringLiteral("getDeviceInfo 200")) > host + 1);
    }

    // After every identity read the platform's bootstrap check decides: a known device is not
    // registered; an unknown one, or one the check got no answer for, is. The id goes
    // as one path segment with the verification code as the whole "Authorization".
    void registrationAfterTheBootstrapCheck_data()
    {
        QTest::addColumn<QString>("tarnId");
        QTest::addColumn<int>("bootstrap"); // 0: the platform is down
        QTest::addColumn<int>("created");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("message"); // the start of the one text shown; empty: none
        QTest::addColumn<bool>("ownServer"); // server 1: the check goes to serverAddress, no login
        const QString known = QStringLiteral("thiết bị đã được thêm lên hệ thống");
        QTest::newRow("known") << "ENC30001" << 200 << 201 << false << known << true;
        QTest::newRow("known at the platform") << "ENC30001" << 200 << 201 << false << known << false;
        QTest::newRow("not known") << "ENC30001" << 404 << 201 << true << "" << true;
        QTest::newRow("refused") << "ENC30001" << 404 << 200 << true << "thêm thiết bị lỗi 200:{\"id\":1}"
                                 << true;
        QTest::newRow("server down") << "ENC30001" << 0 << 201 << true << "" << true;
        QTest::newRow("closed without an answer")
            << "ENC30001" << 404 << 0 << true << "thêm thiết bị lỗi Connection closed" << false;
        QTest::newRow("server down, refused")
            << "ENC30001" << 0 << 409 << true << "thêm thiết bị lỗi 409:{\"id\":1}" << false;
        QTest::newRow("id with / and ?") << "a/b?c" << 404 << 201 << true << "" << true;
        QTest::newRow("no id") << "" << 404 << 201 << false << "" << true;
    }
    void registrationAfterTheBootstrapCheck()
    {
        QFETCH(QString, tarnId);
        QFETCH(int, bootstrap);
        QFETCH(int, created);
        QFETCH(bool, posted);
        QFETCH(QString, message);
        QFETCH(bool, ownServer);
        FakeIotPlatform own;
        Fixture f([&](AppSetting& s) {
            s.server = ownServer ? 1 : 0;
            s.serverAddress = own.baseUrl();
        });
        FakeIotPlatform& checked = ownServer ? own : f.platform;
        FakeIotPlatform& other = ownServer ? f.platform : own;
        f.admin.route("POST", "/admin/devices",
            created ? FakeHttpReply::json(created, "{\"id\":1}") : FakeHttpReply::closed());
        f.device.setResource("/index.json", identity(tarnId));
        if (bootstrap)
            checked.setBootstrap(tarnId, FakeHttpReply::json(bootstrap, "{}"));
        else
            checked.stop();
        DebugLogCapture log;
        BlocEncV3 bloc;
        if (!ownServer) {
            QVERIFY(f.admin.waitForRequests(1)); // the login, before any registration
            QCOMPARE(f.admin.requests().first().path, QByteArray("/admin/login"));
        }
        QStringList shown;
        QObject context;
        bloc.streamMessage().listen(&context, [&shown](const QString& text) { shown << text; });
        bloc.getDeviceInfo();
        QVERIFY(f.device.waitForPath("/index.json"));
        settle(800);
        QVERIFY(other.bootstrapRequests().isEmpty());
        if (!tarnId.isEmpty() && bootstrap) {
            const QList<FakeHttpRequest> checks = checked.bootstrapRequests();
            QCOMPARE(checks.size(), 1);
            QCOMPARE(checks.first().path, FakeIotPlatform::bootstrapPath(tarnId));
            QCOMPARE(checks.first().header("Authorization"), QByteArray("123456"));
        }
        QList<FakeHttpRequest> posts = f.admin.requests();
        posts.removeIf([](const FakeHttpRequest& r) { return r.path == "/admin/login"; });
        QCOMPARE(posts.size(), posted ? 1 : 0); // sent once, also when nothing answered
        if (posted)
            QCOMPARE(posts.first().body, V3DeviceClient::registrationBody(tarnId));
        if (message.isEmpty()) {
            QCOMPARE(shown, QStringList());
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
        }
        if (tarnId.isEmpty())
            QVERIFY(!log.anyStartsWith(QStringLiteral("isIot")));
    }
};

QTEST_MAIN(TestBlocEncV3)
#include "test_bloc_enc_v3.moc"
