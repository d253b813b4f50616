// The v3 gateway page against the fake device on 127.0.0.2: the first reads, the polls and
// the silence after leaving.

#include "entity/app_setting.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/v3/tarn_v3_page.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "widgets/buttons.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

namespace {

const QByteArray kBasic = "Basic " + QByteArray("admin:pw-device").toBase64();
const QList<QByteArray> kFirstReads { "/index.json", "/status.json", "/about.json", "/gsm.json",
    "/settings.json" };
const QList<QByteArray> kPolls { "/classd.json", "/player.json" };

} // namespace

class TestTarnV3Page : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstReadsAfterThreeSecondsThenPolls();
    void recordsReachThePanels();
    void toolsStepsAndIoPortsDriveTheDevice();
    void connectionPresets_data();
    void connectionPresets();
    void nothingIsRequestedAfterLeaving_data();
    void nothingIsRequestedAfterLeaving();

private:
    TarnV3Page* open();
    void leave();
    int deviceRequests() const { return int(device->server().requests().size()); }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<FakeHttpServer> admin;
    std::unique_ptr<FakeV3Device> device;
    std::unique_ptr<MyApp> app;
};

void TestTarnV3Page::init()
{
    home = std::make_unique<TestHome>();
    deployment = std::make_unique<TestDeployment>();
    admin = std::make_unique<FakeHttpServer>();
    device = std::make_unique<FakeV3Device>();
    QVERIFY(admin->listen());
    QVERIFY(device->listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
    admin->route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
    deployment->set(QStringLiteral("servers/admin_base_url"), admin->baseUrl());

    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    app = std::move(started.app);
    AppSetting setting = AppSetting::defaultRecord();
    setting.device_ip = device->baseUrl();
    setting.tester = QStringLiteral("dorvik");
    setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
    setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
    app_setting::save(setting);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
}

void TestTarnV3Page::cleanup()
{
    app.reset();
    store::closeAll();
    device.reset();
    admin.reset();
    deployment.reset();
    home.reset();
}

// Through the home tile, as the technician opens it.
TarnV3Page* TestTarnV3Page::open()
{
    QAbstractButton* tile = gui_find::button(app.get(), QStringLiteral("v3"));
    if (!tile)
        return nullptr;
    gui_find::click(tile);
    TarnV3Page* page = app->findChild<TarnV3Page*>();
    return page;
}

void TestTarnV3Page::leave()
{
    QAbstractButton* homeIcon = gui_find::button(app->view()->topPage(), QStringLiteral("home"));
    QVERIFY(homeIcon);
    gui_find::click(homeIcon);
    QCOMPARE(app->router()->location(), QStringLiteral("/home"));
}

void TestTarnV3Page::firstReadsAfterThreeSecondsThenPolls()
{
    QElapsedTimer clock;
    clock.start();
    TarnV3Page* page = open();
    QVERIFY(page);
    QCOMPARE(app->router()->location(), QStringLiteral("/home/tarnV3"));
    QVERIFY(gui_find::label(page, QStringLiteral("Tester: dorvik")));
    QVERIFY(gui_find::label(page, QStringLiteral("tarn-v3")));

    QVERIFY(device->waitForPath("/index.json", 1, 6000));
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    for (const QByteArray& path : kFirstReads) {
        QVERIFY2(device->waitForPath(path), path.constData());
        const QList<FakeHttpRequest> sent = device->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), kBasic);
    }
    // The five go out in their order.
    QList<int> order;
    for (const QByteArray& path : kFirstReads)
        order << device->requestsTo(path).first().order;
    QVERIFY(std::is_sorted(order.begin(), order.end()));

    // The polls first fire 5 s after opening, then every 5 s; the first reads do not repeat.
    for (const QByteArray& path : kPolls)
        QVERIFY2(device->waitForPath(path, 1, 4000), path.constData());
    QVERIFY(device->waitForPath("/api/health", 1, 4000));
    const qint64 firstPoll = clock.elapsed();
    QVERIFY2(firstPoll >= 4900, qPrintable(QString::number(firstPoll)));
    QCOMPARE(device->requestsTo("/classd.json").first().header("Authorization"), kBasic);
    for (const QByteArray& path : kPolls)
        QVERIFY2(device->waitForPath(path, 2, 7000), path.constData());
    QVERIFY(device->waitForPath("/api/health", 2, 7000));
    QVERIFY(clock.elapsed() >= 9900);
    for (const QByteArray& path : kFirstReads)
        QCOMPARE(device->requestsTo(path).size(), 1);
}

void TestTarnV3Page::recordsReachThePanels()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    // Before the device answers the panels show the default records.
    QVERIFY(gui_find::label(page, QStringLiteral("thiết bị đang mất mạng")));
    QVERIFY(device->waitForPath("/settings.json", 1, 6000));
    // The sample settings have io control on: the page then reads the io ports.
    QVERIFY(device->waitForPath("/io.json", 1, 3000));
    QTRY_VERIFY(!page->state().tarnId.isEmpty());
    QTRY_COMPARE(page->state().sim, qint64(1));
    QTRY_VERIFY(!page->state().imsi.isEmpty());
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(page, QStringLiteral("thiết bị có kết nối mạng")), 7000);
}

namespace {

QString toastText(const QWidget* page)
{
    const Toast* toast = Toast::current(page);
    return toast ? toast->text() : QString();
}

// Scrolls the control into view and presses it.
void tap(QWidget* page, const QString& text)
{
    QAbstractButton* button = gui_find::button(page, text);
    QVERIFY2(button, qPrintable(text));
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(button);
    button->click();
}

QByteArray lastBody(FakeV3Device& device, const QByteArray& path)
{
    const QList<FakeHttpRequest> sent = device.requestsTo(path);
    return sent.isEmpty() ? QByteArray() : sent.last().body;
}

} // namespace

void TestTarnV3Page::toolsStepsAndIoPortsDriveTheDevice()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    // Every text the page shows as a toast (the login's own texts come and go among them).
    QObject context;
    QStringList messages;
    page->bloc()->streamMessage().listen(&context, [&messages](const QString& text) { messages << text; });
    QTest::qWait(400); // the page has faded in
    QVERIFY(gui_find::label(page, QStringLiteral("không phát bản tin")));

    // Nothing read yet: step 3 refuses for want of a card, "ethernet" sends the default SIM.
    tap(page, QStringLiteral("Bước 3"));
    QTRY_COMPARE(messages.count(QStringLiteral("chưa nhận thẻ nhớ")), 1);
    tap(page, QStringLiteral("ethernet"));
    QVERIFY(device->waitForPath("/settings.htm"));
    QVERIFY(lastBody(*device, "/settings.htm").startsWith("slTxType=0&slSim=-1&"));
    // Without a device id the step-2 tiles refuse.
    tap(page, QStringLiteral("FM"));
    QTRY_VERIFY(messages.contains(QStringLiteral("tarnId, fmFreq empty")));
    QCOMPARE(toastText(page), QStringLiteral("tarnId, fmFreq empty"));

    // Streamback without a device id refuses.
    tap(page, QStringLiteral("Bật"));
    QTRY_VERIFY(messages.contains(QStringLiteral("streamback error")));

    // After the first reads: the io ports show, and a tap on a port at 0 switches it on.
    QVERIFY(device->waitForPath("/io.json", 1, 6000));
    QTRY_VERIFY(gui_find::button(page, QStringLiteral("OFF")));
    QVERIFY(gui_find::button(page, QStringLiteral("ON")));
    tap(page, QStringLiteral("OFF"));
    QVERIFY(device->waitForPath("/io-ct.json"));
    QCOMPARE(device->requestsTo("/io-ct.json").last().query, QByteArray("addr=1&cmd=1"));
    QTRY_COMPARE(gui_find::allNamed<QAbstractButton>(page, QStringLiteral("ON")).size(), 2);

    // A good card and eSIM: step 3 passes and becomes the current step.
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY(static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 3")))->isCurrent());

    // With the device id, "Tắt" asks the device to stop its streamback to the settings' URL.
    const int before = int(device->requestsTo("/settings.htm").size());
    tap(page, QStringLiteral("Tắt"));
    QVERIFY(device->waitForPath("/settings.htm", before + 1));
    QVERIFY(lastBody(*device, "/settings.htm").contains("dorvik_test"));
    QCOMPARE(messages.count(QStringLiteral("streamback error")), 1);

    // FM with the device id: the test show goes to the device.
    tap(page, QStringLiteral("FM"));
    QVERIFY(device->waitForPath("/api/bullentin"));

    // Step 4 resets the device to mobile/eSIM and forgets it: step 3 refuses until a new status.
    const int writes = int(device->requestsTo("/settings.htm").size());
    tap(page, QStringLiteral("Bước 4"));
    QVERIFY(device->waitForPath("/settings.htm", writes + 1));
    QVERIFY(lastBody(*device, "/settings.htm").startsWith("slTxType=1&slSim=1&"));
    QVERIFY(page->state().tarnId.isEmpty());
    tap(page, QStringLiteral("Bước 3"));
    QTRY_COMPARE(messages.count(QStringLiteral("chưa nhận thẻ nhớ")), 2);

    // The player poll fills the player line with the first playlist item.
    auto playing = [page] {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("đang phát bản tin: ")))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(playing(), 7000);
    QVERIFY(!gui_find::label(page, QStringLiteral("không phát bản tin")));
}

void TestTarnV3Page::connectionPresets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("form");
    const QByteArray lan = "txtLanIp=127.0.0.2&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1&";
    QTest::newRow("QLF") << "QLF"
                         << lan
            + "txtBootstrapServer=https%3A%2F%2Fiot.operator.invalid&slMqttSecurity=1"
              "&txtMqttServer=iot.operator.invalid&txtMqttPort=6668&txtThingId=&txtThingKey=&txtChannels=";
    QTest::newRow("DVK") << "DVK"
                         << lan
            + "txtBootstrapServer=http%3A%2F%2Fown.server.invalid%3A8080&slMqttSecurity=0"
              "&txtMqttServer=own.server.invalid&txtMqttPort=11884&txtThingId=&txtThingKey=&txtChannels=";
}

void TestTarnV3Page::connectionPresets()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, form);
    // With server 0 there are no presets.
    TarnV3Page* page = open();
    QVERIFY(page);
    QVERIFY(!gui_find::button(page, QStringLiteral("QLF")));
    QVERIFY(!gui_find::button(page, QStringLiteral("DVK")));
    leave();
    QTRY_VERIFY(!app->findChild<TarnV3Page*>());

    deployment->set(
        QStringLiteral("servers/iot_platform_base_url"), QStringLiteral("https://iot.operator.invalid"));
    AppSetting setting = *app_setting::load();
    setting.server = 1;
    setting.serverAddress = QStringLiteral("http://own.server.invalid:8080");
    setting.serverPort = 11884;
    app_setting::save(setting);
    page = open();
    QVERIFY(page);
    QVERIFY(gui_find::label(page, device->baseUrl()));
    tap(page, button);
    QVERIFY(device->waitForPath("/index.htm"));
    QCOMPARE(lastBody(*device, "/index.htm"), form);
}

void TestTarnV3Page::nothingIsRequestedAfterLeaving_data()
{
    QTest::addColumn<int>("stayMs");
    QTest::newRow("within the first 3 s") << 1000;
    QTest::newRow("just before the first reads") << 2850;
    QTest::newRow("after the first poll") << 5600;
}

void TestTarnV3Page::nothingIsRequestedAfterLeaving()
{
    QFETCH(int, stayMs);
    QPointer<TarnV3Page> page = open();
    QVERIFY(page);
    QTest::qWait(stayMs);
    leave();
    QTest::qWait(300); // replies to requests already under way
    const int before = deviceRequests();
    QTRY_VERIFY(!page); // the page goes after its fade
    QTest::qWait(11000); // past the first reads and two poll periods
    QCOMPARE(deviceRequests(), before);
    if (stayMs < 3000)
        QCOMPARE(before, 0);
}

QTEST_MAIN(TestTarnV3Page)
#include "test_tarn_v3_page.moc"
