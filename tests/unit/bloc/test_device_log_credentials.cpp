// Every page's device reads, its settings line and the encoder's streamback command against the
// fake device and the fake IoT platform, with the device address typed with its login and a
// source password in the streamback URL: the requests go out with them, no log line shows them.
// The secrets the tool holds are masked by value in each form a line may carry them, and the
// set masked follows those who hold them.

#include "bloc/admin_login.h"
#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_mqtt.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "bloc/iot/iot_keys.h"
#include "entity/app_setting.h"
#include "fakes/await_task.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "platform/streamback_url.h"
#include "unit/v3/v3_bloc_fixture.h"
#include "utils/setting_record.h"

#include <QtTest>

#include <memory>

namespace {

const QString kDevicePassword = QStringLiteral("Dv9pass");
const QString kSourcePassword = QStringLiteral("Sb7src-pw");

// The fakes on loopback, and the settings record with the login in `device_ip` (and as the
// device web credential) and the source password held apart from its streamback URL, copied to
// the process as a page copies it.
struct Fixture : V3BlocFixture {
    explicit Fixture(
        const QString& devicePassword = kDevicePassword, const QString& sourcePassword = kSourcePassword)
        : V3BlocFixture(QHostAddress(QStringLiteral("127.0.0.2")))
    {
        admin.route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        platform.acceptMessages(QStringLiteral("chan-1"));
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = QString(device.baseUrl())
                                .replace(QStringLiteral("http://"),
                                    QStringLiteral("http://admin:") + devicePassword + u'@');
        setting.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/dorvik_test");
        setting.setCredential(Credential::DeviceWebPassword, devicePassword);
        setting.setCredential(Credential::IcecastSourcePassword, sourcePassword);
        app_setting::save(setting);
        IotKeys::process().clear();
        GlobalVariable::deviceAddress = setting.device_ip;
        sourceUrl = streamback::withSourcePassword(setting.streamback_url, sourcePassword);
    }

    ~Fixture() { IotKeys::process().clear(); }

    FakeIotPlatform platform;
    QString sourceUrl;
};

// The reads every device page makes: the identity, status, about, modem and player records.
template <class Bloc> std::shared_ptr<Bloc> everyPageReads()
{
    auto bloc = std::make_shared<Bloc>();
    bloc->getDeviceInfo();
    bloc->getDeviceStatus();
    bloc->getDeviceAbout();
    bloc->getGsm();
    bloc->getPlayer();
    return bloc;
}

// Every read of a v3-family page.
template <class Bloc> std::shared_ptr<QObject> v3FamilyReads()
{
    auto bloc = everyPageReads<Bloc>();
    bloc->getDeviceSettings();
    bloc->getDeviceClassD();
    bloc->getIoct();
    bloc->checkInternet();
    return bloc;
}

const QList<QByteArray> kV3FamilyPaths { "/index.json", "/status.json", "/about.json", "/gsm.json",
    "/settings.json", "/classd.json", "/player.json", "/io.json", "/api/health" };

enum Page { V2, V3, LegacyEncoder, EncoderV3, Brask, Obel, Sarn, EncoderV3Streamback };

// Makes the page's bloc and starts what the page sends; the bloc lives until the case ends.
std::shared_ptr<QObject> start(Page page, Fixture& f)
{
    switch (page) {
    case V2: {
        f.device.useV2Samples();
        auto bloc = everyPageReads<BlocTarnV2>();
        bloc->getDeviceClassD();
        bloc->getIoct();
        return bloc;
    }
    case V3:
        return v3FamilyReads<BlocTarnV3>();
    case LegacyEncoder:
        f.device.useEncSamples();
        return everyPageReads<BlocTarnENC>();
    case EncoderV3:
        f.device.setResource("/index.json", FakeV3Device::sampleEncV3Info());
        return v3FamilyReads<BlocEncV3>();
    case Brask:
        return v3FamilyReads<BlocHtnBrask>();
    case Obel:
        f.device.setResource("/player.json", FakeV3Device::samplePlayerString());
        return v3FamilyReads<BlocHtnObel>();
    case Sarn:
        f.device.setResource("/player.json", FakeV3Device::samplePlayerString());
        return v3FamilyReads<BlocHtnSarn>();
    case EncoderV3Streamback: {
        // Through the IoT platform, with the key the identity gives, taken as the page takes it.
        f.device.setResource("/index.json", FakeV3Device::sampleEncV3Info());
        auto bloc = std::make_shared<BlocEncV3>();
        bloc->streamDeviceInfo().listen(
            bloc.get(), [](const EncV3Info& record) { IotKeys::process().takeIdentity(record); });
        bloc->getDeviceInfo();
        const QString device = QStringLiteral("ENC30001");
        if (!QTest::qWaitFor([&device] { return IotKeys::process().targetFor(device).has_value(); }))
            return nullptr;
        bloc->streamBack({ device, f.sourceUrl, 60, 0 });
        return bloc;
    }
    }
    return nullptr;
}

// The v2 about record with a member of the test's own in front, as the device wrote it.
QByteArray aboutWith(const QString& member)
{
    return '{' + member.toUtf8() + ',' + FakeV3Device::sampleV2About().mid(1);
}

// Who holds a secret, and how each comes to hold another.
enum Holder { SettingsSave, AdminLogin, IotKey, MqttProfile };

void holdNow(Holder holder, const QString& value, Fixture& f, std::unique_ptr<BlocMqtt>& mqtt)
{
    switch (holder) {
    case SettingsSave: {
        AppSetting setting = *SettingRecord::instance().readable();
        setting.setCredential(Credential::AdminPassword, value);
        SettingRecord::instance().save(setting);
        break;
    }
    case AdminLogin:
        f.admin.route("POST", "/admin/login",
            FakeHttpReply::json(200, QStringLiteral("{\"token\":\"%1\"}").arg(value).toUtf8()));
        test_support::awaitTask(admin_login::loginVirelAdmin([](const QString&) {}));
        break;
    case IotKey:
        IotKeys::process().takeIdentity(
            QStringLiteral("20240001"), QStringLiteral("thing-1"), value, { QStringLiteral("chan-1") });
        break;
    case MqttProfile:
        if (!mqtt)
            mqtt = std::make_unique<BlocMqtt>();
        mqtt->storeProfile({ QStringLiteral("broker"), QStringLiteral("client-1"),
            QStringLiteral("127.0.0.1"), 1883, QStringLiteral("user"), value });
        break;
    }
}

} // namespace

class TestDeviceLogCredentials : public QObject {
    Q_OBJECT
private slots:
    // `paths`: what the device must receive; `logged`: the starts of lines that must be written
    // (each read's reply line, the settings line, the commands), waited for before the log is
    // read; `masked`: the start of the line that logs the device URL, its login masked. The
    // streamback must reach the platform with the source password.
    void noLogLineShowsALogin_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<QByteArray>>("paths");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("masked");
        const QString identity = QStringLiteral("http://admin:********@127.0.0.2:");
        const QStringList v3Family { QStringLiteral("getDeviceInfo 200"),
            QStringLiteral("getDeviceStatus 200"), QStringLiteral("getDeviceAbout 200"),
            QStringLiteral("getDeviceSettings 200"), QStringLiteral("getDeviceClassD 200"),
            QStringLiteral("getPlayer 200") };
        QTest::newRow("v2") << int(V2)
                            << QList<QByteArray> { "/index.json", "/status.json", "/about.json", "/gsm.json",
                                   "/classd.json", "/player.json", "/io.json" }
                            << QStringList { QStringLiteral("getDeviceInfo 200"),
                                   QStringLiteral("getDeviceStatus 200"), QStringLiteral("getDeviceAbout "),
                                   QStringLiteral("getDeviceClassD 200"), QStringLiteral("getPlayer 200") }
                            << QString();
        // The settings line too: the record as the log shows it.
        QTest::newRow("v3") << int(V3) << kV3FamilyPaths
                            << v3Family + QStringList { QStringLiteral("Run BlocTarnV3 {") } << identity;
        QTest::newRow("legacy encoder")
            << int(LegacyEncoder)
            << QList<QByteArray> { "/index.json", "/status.json", "/about.json", "/gsm.json", "/player.json" }
            << QStringList { QStringLiteral("getDeviceInfo 200"), QStringLiteral("getDeviceStatus 200"),
                   QStringLiteral("getDeviceAbout 200"), QStringLiteral("getPlayer 200") }
            << QString();
        QTest::newRow("encoder v3") << int(EncoderV3) << kV3FamilyPaths << v3Family << identity;
        QTest::newRow("brask") << int(Brask) << kV3FamilyPaths << v3Family << identity;
        QTest::newRow("obel") << int(Obel) << kV3FamilyPaths << v3Family << identity;
        QTest::newRow("sarn") << int(Sarn) << kV3FamilyPaths << v3Family << identity;
        QTest::newRow("encoder v3 streamback")
            << int(EncoderV3Streamback) << QList<QByteArray> { "/index.json" }
            << QStringList { QStringLiteral("SEND MESSAGE: [{"), QStringLiteral("SEND MESSAGE: http") }
            << identity;
    }
    void noLogLineShowsALogin()
    {
        QFETCH(int, page);
        QFETCH(QList<QByteArray>, paths);
        QFETCH(QStringList, logged);
        QFETCH(QString, masked);
        Fixture f;
        DebugLogCapture log;
        const std::shared_ptr<QObject> bloc = start(Page(page), f);
        QVERIFY(bloc);
        for (const QByteArray& path : paths)
            QVERIFY2(f.device.waitForPath(path), path.constData());
        if (page == EncoderV3Streamback) {
            QVERIFY(f.platform.waitForMessages(1));
            QVERIFY(f.platform.messages().first().body.contains(kSourcePassword.toUtf8()));
        }
        for (const QString& line : logged)
            QTRY_VERIFY2(log.anyStartsWith(line), qPrintable(line));
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(kDevicePassword), qPrintable(line));
            QVERIFY2(!line.contains(kSourcePassword), qPrintable(line));
        }
        if (!masked.isEmpty())
            QVERIFY(log.anyStartsWith(masked));
    }

    // The device address typed with its login (the v3 page's request line) and a v2 device's
    // about record carrying a held secret in each form: each is masked by its value, beside the
    // rule for the URLs of passwords the tool does not hold. `shown`: texts a line holds;
    // `leaked`: texts none holds.
    void everyFormOfAHeldSecretIsMasked_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("devicePassword");
        QTest::addColumn<QString>("sourcePassword");
        QTest::addColumn<QString>("member"); // of the v2 about record
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("leaked");
        const QString login = QStringLiteral("http://admin:********@127.0.0.2:");
        const auto v3 = [&login](const char* name, const QString& password, const QStringList& leaked) {
            QTest::newRow(name) << int(V3) << password << kSourcePassword << QString()
                                << QStringList { login } << leaked;
        };
        v3("device_ip, blank in a password of digits", QStringLiteral("2024 Qspring"),
            { QStringLiteral("Qspring") });
        v3("device_ip, blank after a /", QStringLiteral("Qmy /Qpw"),
            { QStringLiteral("Qmy"), QStringLiteral("Qpw") });
        v3("device_ip, @ and blank", QStringLiteral("Qpa@Qss Qword"),
            { QStringLiteral("Qpa"), QStringLiteral("Qss"), QStringLiteral("Qword") });
        // The URL rule still masks a short one where it stands in a URL.
        v3("device_ip, under six characters", QStringLiteral("Dv9p1"), { QStringLiteral("Dv9p1") });

        const auto v2 = [](const char* name, const QString& device, const QString& source, const char* member,
                            const char* shown, const QStringList& leaked) {
            QTest::newRow(name) << int(V2) << device << source << QString::fromUtf8(member)
                                << QStringList { QString::fromUtf8(shown) } << leaked;
        };
        // (No raw strings here: moc would read their "//" as a comment.)
        v2("as is", kDevicePassword, kSourcePassword, "\"note\":\"set Dv9pass\"", "\"note\":\"set ********\"",
            { kDevicePassword });
        v2("percent-encoded, query style", kDevicePassword, QStringLiteral("Qpa@Qss Qword"),
            "\"cam\":\"rtsp://cam.lan/live?auth=Qpa%40Qss%20Qword\"", "live?auth=********\"",
            { QStringLiteral("Qss") });
        v2("percent-encoded, form style, lower-case hex", kDevicePassword, QStringLiteral("Qmy /Qpw"),
            "\"cam\":\"rtsp://cam.lan/live?auth=Qmy+%2fQpw\"", "live?auth=********\"",
            { QStringLiteral("Qpw") });
        v2("JSON-escaped", kDevicePassword, QStringLiteral("Qmy \"/Qpw"), "\"note\":\"Qmy \\\"\\/Qpw\"",
            "\"note\":\"********\"", { QStringLiteral("Qpw") });
        v2("JSON-escaped twice", kDevicePassword, QStringLiteral("Qmy \"/Qpw"),
            "\"vs\":\"{\\\"p\\\":\\\"Qmy \\\\\\\"/Qpw\\\"}\"", "\"vs\":\"{\\\"p\\\":\\\"********\\\"}\"",
            { QStringLiteral("Qpw") });
        v2("shell-quoted source URL", kDevicePassword, QStringLiteral("QXa'QXb"),
            "\"cmd\":\"tarnp_stream 'icecast://source:QXa'\\\\''QXb@h.lan:1724/live' 600\"",
            "\"cmd\":\"tarnp_stream 'icecast://source:********@h.lan:1724/live' 600\"",
            { QStringLiteral("QXb") });
        v2("base64 of the device login", kDevicePassword, kSourcePassword,
            "\"auth\":\"Basic YWRtaW46RHY5cGFzcw==\"", "\"auth\":\"Basic ********\"",
            { QStringLiteral("YWRtaW46RHY5cGFzcw==") });
        v2("a user name stands", kDevicePassword, kSourcePassword, "\"link\":\"/admin/devices by admin\"",
            "\"link\":\"/admin/devices by admin\"", {});
        v2("under six characters", QStringLiteral("Dv9p1"), kSourcePassword, "\"code\":\"Dv9p1\"",
            "\"code\":\"Dv9p1\"", {});
        // A device's own password, which the tool does not hold: the URL rule.
        v2("a device's password in a URL", kDevicePassword, kSourcePassword,
            "\"wanInfo\":\"icecast://source:Qsb7pw@10.1.2.3:1724/live\"",
            "\"wanInfo\":\"icecast://source:********@10.1.2.3:1724/live\"", { QStringLiteral("Qsb7pw") });
        v2("a device's password, escaped slashes", kDevicePassword, kSourcePassword,
            "\"wanInfo\":\"icecast:\\/\\/source:Qsb7pw@10.1.2.3:1724\\/live\"",
            "\"wanInfo\":\"icecast:\\/\\/source:********@10.1.2.3:1724\\/live\"",
            { QStringLiteral("Qsb7pw") });
        v2("a quote ends a URL", kDevicePassword, kSourcePassword,
            "\"status\":\"playing http://10.1.2.3:8000/live\",\"contact\":\"ops@radio.example\"",
            "\"status\":\"playing http://10.1.2.3:8000/live\",\"contact\":\"ops@radio.example\"", {});
    }
    void everyFormOfAHeldSecretIsMasked()
    {
        QFETCH(int, page);
        QFETCH(QString, devicePassword);
        QFETCH(QString, sourcePassword);
        QFETCH(QString, member);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, leaked);
        Fixture f(devicePassword, sourcePassword);
        DebugLogCapture log;
        std::shared_ptr<QObject> bloc;
        if (page == V3) {
            auto v3 = std::make_shared<BlocTarnV3>();
            v3->getDeviceInfo();
            bloc = v3;
        } else {
            f.device.useV2Samples();
            f.device.setResource("/about.json", aboutWith(member));
            auto v2 = std::make_shared<BlocTarnV2>();
            v2->getDeviceAbout();
            bloc = v2;
            QTRY_VERIFY(log.anyStartsWith(QStringLiteral("getDeviceAbout {")));
        }
        for (const QString& text : shown)
            QTRY_VERIFY2(log.anyContains(text), qPrintable(text));
        for (const QString& line : log.lines())
            for (const QString& text : leaked)
                QVERIFY2(!line.contains(text), qPrintable(line));
    }

    // After a save, a login, a key taken or a profile stored, the log masks the secret held now
    // and no longer the one before it.
    void theMaskedSetFollowsItsHolders_data()
    {
        QTest::addColumn<int>("holder");
        QTest::newRow("settings saved") << int(SettingsSave);
        QTest::newRow("administration login") << int(AdminLogin);
        QTest::newRow("IoT thing key") << int(IotKey);
        QTest::newRow("broker profile stored") << int(MqttProfile);
    }
    void theMaskedSetFollowsItsHolders()
    {
        QFETCH(int, holder);
        // Values of the row's own: a profile stays stored, and held, once its bloc is gone.
        const QString first = QStringLiteral("Qfirst-%1").arg(holder);
        const QString second = QStringLiteral("Qsecond-%1").arg(holder);
        Fixture f;
        f.device.useV2Samples();
        f.device.setResource(
            "/about.json", aboutWith(QStringLiteral("\"note\":\"%1 %2\"").arg(first, second)));
        auto bloc = std::make_shared<BlocTarnV2>();
        std::unique_ptr<BlocMqtt> mqtt;
        DebugLogCapture log;
        const auto about = [&](const QString& note) {
            log.clear();
            bloc->getDeviceAbout();
            return QTest::qWaitFor([&] { return log.anyStartsWith(QStringLiteral("getDeviceAbout {")); })
                && log.anyContains(QStringLiteral("\"note\":\"") + note + u'"');
        };
        QVERIFY(about(first + u' ' + second));
        holdNow(Holder(holder), first, f, mqtt);
        QVERIFY(about(QStringLiteral("******** ") + second));
        holdNow(Holder(holder), second, f, mqtt);
        QVERIFY(about(first + QStringLiteral(" ********")));
    }
};

QTEST_MAIN(TestDeviceLogCredentials)
#include "test_device_log_credentials.moc"
