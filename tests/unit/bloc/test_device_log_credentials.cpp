// Every page's device reads, its settings line and the encoder's streamback command against the
// fake device and the fake IoT platform, with the device address typed with its login and a
// source password in the streamback URL: the requests go out with them, no log line shows them.

#include "bloc/bloc_enc_v3.h"
#include "bloc/bloc_tarn_enc.h"
#include "bloc/bloc_tarn_v2.h"
#include "bloc/bloc_tarn_v3.h"
#include "bloc/htn/bloc_htn.h"
#include "bloc/iot/iot_keys.h"
#include "entity/app_setting.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "platform/streamback_url.h"
#include "unit/v3/v3_bloc_fixture.h"

#include <QtTest>

#include <memory>

namespace {

const QString kDevicePassword = QStringLiteral("Dv9pass");
const QString kSourcePassword = QStringLiteral("Sb7src-pw");

// The fakes on loopback, and the settings record with the login in `device_ip` and the source
// password held apart from its streamback URL, copied to the process as a page copies it.
struct Fixture : V3BlocFixture {
    Fixture()
        : V3BlocFixture(QHostAddress(QStringLiteral("127.0.0.2")))
    {
        admin.route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        admin.route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        deployment.set(QStringLiteral("servers/iot_platform_base_url"), platform.baseUrl());
        platform.acceptMessages(QStringLiteral("chan-1"));
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = QString(device.baseUrl())
                                .replace(QStringLiteral("http://"),
                                    QStringLiteral("http://admin:") + kDevicePassword + u'@');
        setting.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/dorvik_test");
        setting.setCredential(Credential::IcecastSourcePassword, kSourcePassword);
        app_setting::save(setting);
        IotKeys::process().clear();
        GlobalVariable::deviceAddress = setting.device_ip;
        sourceUrl = streamback::withSourcePassword(setting.streamback_url, kSourcePassword);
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
};

QTEST_MAIN(TestDeviceLogCredentials)
#include "test_device_log_credentials.moc"
