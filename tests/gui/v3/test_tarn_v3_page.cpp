// The v3 gateway page against the fake device on 127.0.0.2: the first reads, the polls, the
// silence after leaving, and what the tools, tiles and settings row send.

#include "bloc/bloc_tarn_v3.h"
#include "entity/json/json_model.h"
#include "platform/debug_log.h"
#include "tarn_v3_page_fixture.h"
#include "utils/global_variable.h"
#include "widgets/buttons.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

using namespace v3_page_test;

namespace {

const QList<QByteArray> kPolls { "/classd.json", "/player.json" };

} // namespace

class TestTarnV3Page : public QObject {
    Q_OBJECT
private slots:
    // The window as the tool draws it: its style, palette and font.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void firstReadsAfterThreeSecondsThenPolls();
    void recordsReachThePanels();
    void toolsStepsAndIoPortsDriveTheDevice();
    void ioSwitchPressedByAssistiveTool();
    void manyIoPortsStayReachable();
    void leavingWhilePortsLoad_data();
    void leavingWhilePortsLoad();
    void stepThreeWaitsForTheRefreshedStatus();
    void connectionPresets_data();
    void connectionPresets();
    void qlfWithoutThePlatformWritesNothing();
    void nothingIsRequestedAfterLeaving_data();
    void nothingIsRequestedAfterLeaving();
    void settingsChangeRedrawsTheRow();
    void testShowsFromStepTwo();
    void registrationAfterTheLogin();
    void toastsLeaveTheAddressReadable();

private:
    TarnV3Page* open() { return f.open<TarnV3Page>(QStringLiteral("v3")); }
    void leave() { QVERIFY(f.leave()); }
    int deviceRequests() const { return f.deviceRequests(); }

    Fixture f;
};

void TestTarnV3Page::firstReadsAfterThreeSecondsThenPolls()
{
    QElapsedTimer clock;
    clock.start();
    TarnV3Page* page = open();
    QVERIFY(page);
    QCOMPARE(f.app->router()->location(), QStringLiteral("/home/tarnV3"));
    QVERIFY(gui_find::label(page, QStringLiteral("Tester: dorvik")));
    QVERIFY(gui_find::label(page, QStringLiteral("tarn-v3")));

    QVERIFY(f.device->waitForPath("/index.json", 1, 6000));
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    checkFirstReads(*f.device);
    if (QTest::currentTestFailed())
        return;

    // The polls first fire 5 s after opening, then every 5 s; the first reads do not repeat.
    for (const QByteArray& path : kPolls)
        QVERIFY2(f.device->waitForPath(path, 1, 4000), path.constData());
    QVERIFY(f.device->waitForPath("/api/health", 1, 4000));
    const qint64 firstPoll = clock.elapsed();
    QVERIFY2(firstPoll >= 4900, qPrintable(QString::number(firstPoll)));
    QCOMPARE(f.device->requestsTo("/classd.json").first().header("Authorization"), kBasic);
    for (const QByteArray& path : kPolls)
        QVERIFY2(f.device->waitForPath(path, 2, 7000), path.constData());
    QVERIFY(f.device->waitForPath("/api/health", 2, 7000));
    QVERIFY(clock.elapsed() >= 9900);
    for (const QByteArray& path : kFirstReads)
        QCOMPARE(f.device->requestsTo(path).size(), 1);
}

// With TARN_SCREENSHOT naming a file, the page as drawn from the device's records is saved there.
void TestTarnV3Page::recordsReachThePanels()
{
    f.app->resize(1280, 900);
    TarnV3Page* page = open();
    QVERIFY(page);
    // Before the device answers the panels show the default records.
    QVERIFY(gui_find::label(page, QStringLiteral("thiết bị đang mất mạng")));
    QVERIFY(f.device->waitForPath("/settings.json", 1, 6000));
    // The sample settings have io control on: the page then reads the io ports.
    QVERIFY(f.device->waitForPath("/io.json", 1, 3000));
    QTRY_VERIFY(!page->state().tarnId.isEmpty());
    QTRY_COMPARE(page->state().sim, qint64(1));
    QTRY_VERIFY(!page->state().imsi.isEmpty());
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::label(page, QStringLiteral("thiết bị có kết nối mạng")), 7000);

    // Every region draws the device's values: identity, settings, class-D, status, about, the
    // 3G/4G block, the io strip and the player line.
    const QStringList drawn { "V3TEST0001", "123456", "3.2.1", "Ethernet", "eSim", "Enable", "1-3",
        "total=7800MB free=7000MB", "connected", "SI4735", "cid-1", "EC25/861234", "452040000000001",
        "LTE - -71dBm", "IO1", "IO2", "đang phát bản tin: playing fm: off slience: no",
        "{mid: 33333, cycle: 1, file: test.mp3, t_now: 5, t_end: 29}" };
    for (const QString& text : drawn)
        QTRY_VERIFY2(shows(page, text), qPrintable(text));
    QVERIFY(gui_find::item(page, QStringLiteral("OFF")));
    QVERIFY(gui_find::item(page, QStringLiteral("ON")));

    QTest::qWait(100); // the last redraws have been painted
    const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
    QVERIFY(!shot.isNull());
    if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
        QVERIFY(shot.save(path));
}

void TestTarnV3Page::toolsStepsAndIoPortsDriveTheDevice()
{
    DebugLogCapture log;
    TarnV3Page* page = open();
    QVERIFY(page);
    // The steps row logs the model as it is drawn: at build, and at every step pushed.
    QCOMPARE(log.lines().count(QStringLiteral(">>> STEP3 VIREL")), 1);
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
    QVERIFY(f.device->waitForPath("/settings.htm"));
    QVERIFY(lastBody(*f.device, "/settings.htm").startsWith("slTxType=0&slSim=-1&"));
    // Its answer's toast comes first, so that the next one is on screen after it.
    QTRY_VERIFY(messages.contains(QStringLiteral("change ethernet/esim success, waiting device reboot")));
    // Without a device id the step-2 tiles refuse.
    tap(page, QStringLiteral("FM"));
    QTRY_VERIFY(messages.contains(QStringLiteral("tarnId, fmFreq empty")));
    QCOMPARE(toastText(page), QStringLiteral("tarnId, fmFreq empty"));

    // Streamback without a device id refuses.
    tap(page, QStringLiteral("Bật"));
    QTRY_VERIFY(messages.contains(QStringLiteral("streamback error")));

    // After the first reads: the io ports show, and a tap on a port at 0 switches it on.
    QVERIFY(f.device->waitForPath("/io.json", 1, 6000));
    QTRY_VERIFY(gui_find::item(page, QStringLiteral("OFF")));
    QVERIFY(gui_find::item(page, QStringLiteral("ON")));
    tap(page, QStringLiteral("OFF"));
    QVERIFY(f.device->waitForPath("/io-ct.json"));
    QCOMPARE(f.device->requestsTo("/io-ct.json").last().query, QByteArray("addr=1&cmd=1"));
    QTRY_COMPARE(gui_find::allItems(page, QStringLiteral("ON")).size(), 2);

    // The class-D tiles write the monitored pair: "2-4" is 1, "1-3" is 0, the rest fixed.
    const QByteArray classD = "&cfgSzdLeft=0&cfgSzdRight=0&cfgMuteLeft=0&cfgMuteRight=0&cfgThreshold=5"
                              "&cfgSpk1Offset=20&cfgSpk2Offset=20&cfgSpk3Offset=20&cfgSpk4Offset=20";
    tap(page, QStringLiteral("2-4"));
    QVERIFY(f.device->waitForPath("/classd.htm"));
    QCOMPARE(lastBody(*f.device, "/classd.htm"), "cfgMonitorCh=1" + classD);
    tap(page, QStringLiteral("1-3"));
    QVERIFY(f.device->waitForPath("/classd.htm", 2));
    QCOMPARE(lastBody(*f.device, "/classd.htm"), "cfgMonitorCh=0" + classD);

    // A good card and eSIM: step 3 passes and becomes the current step.
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
    tap(page, QStringLiteral("Bước 3"));
    QTRY_VERIFY(static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 3")))->isCurrent());
    QVERIFY(log.contains(QStringLiteral(">>> STEP3 VIREL-CT"))); // io control on

    // With the device id, "Tắt" asks the device to stop its streamback to the settings' URL.
    const int before = int(f.device->requestsTo("/settings.htm").size());
    tap(page, QStringLiteral("Tắt"));
    QVERIFY(f.device->waitForPath("/settings.htm", before + 1));
    QVERIFY(lastBody(*f.device, "/settings.htm").contains("dorvik_test"));
    QCOMPARE(messages.count(QStringLiteral("streamback error")), 1);

    // FM with the device id: the test show goes to the device.
    tap(page, QStringLiteral("FM"));
    QVERIFY(f.device->waitForPath("/api/bullentin"));

    // Step 4 resets the device to mobile/eSIM and forgets it: step 3 refuses until a new status.
    const int writes = int(f.device->requestsTo("/settings.htm").size());
    tap(page, QStringLiteral("Bước 4"));
    QVERIFY(f.device->waitForPath("/settings.htm", writes + 1));
    QVERIFY(lastBody(*f.device, "/settings.htm").startsWith("slTxType=1&slSim=1&"));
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

// A screen reader finds the port at 0 as a button "OFF" beside its name, and presses it.
void TestTarnV3Page::ioSwitchPressedByAssistiveTool()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    QVERIFY(f.device->waitForPath("/io.json", 1, 6000));
    v3_page_test::pressesIoSwitchAsAssistiveTool(
        page, *f.device, QStringLiteral("IO1"), "addr=1&cmd=1", QStringLiteral("ON"));
}

// A device of 5,000 io ports: each stays within reach in the strip, and a switch redraws itself.
void TestTarnV3Page::manyIoPortsStayReachable()
{
    f.device->setResource("/io.json", manyPorts(5000));
    TarnV3Page* page = open();
    QVERIFY(page);
    v3_page_test::manyIoPortsStayReachable(page, *f.device, 5000);
}

void TestTarnV3Page::leavingWhilePortsLoad_data()
{
    QTest::addColumn<bool>("laidOut");
    QTest::newRow("the list still being read") << false;
    QTest::newRow("the list being laid out") << true;
}

void TestTarnV3Page::leavingWhilePortsLoad()
{
    QFETCH(bool, laidOut);
    v3_page_test::leavesWhilePortsLoad(
        f, [this] { return open(); }, laidOut);
}

void TestTarnV3Page::stepThreeWaitsForTheRefreshedStatus()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    v3_page_test::stepThreeWaitsForTheRefreshedStatus(page, *f.device, QStringLiteral("> Trạng Thái"));
}

void TestTarnV3Page::connectionPresets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("form");
    const QByteArray lan = "txtLanIp=127.0.0.2&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1&";
    QTest::newRow("QLF") << "QLF"
                         << lan
            + "txtBootstrapServer=https%3A%2F%2Fiot.operator.example&slMqttSecurity=1"
              "&txtMqttServer=iot.operator.example&txtMqttPort=6668&txtThingId=&txtThingKey=&txtChannels=";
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
    QTRY_VERIFY(!f.app->findChild<TarnV3Page*>());

    f.deployment->set(
        QStringLiteral("servers/iot_platform_base_url"), QStringLiteral("https://iot.operator.example"));
    AppSetting setting = *app_setting::load();
    setting.server = 1;
    setting.serverAddress = QStringLiteral("http://own.server.invalid:8080");
    setting.serverPort = 11884;
    app_setting::save(setting);
    page = open();
    QVERIFY(page);
    QVERIFY(gui_find::label(page, f.device->baseUrl()));
    tap(page, button);
    QVERIFY(f.device->waitForPath("/index.htm"));
    QCOMPARE(lastBody(*f.device, "/index.htm"), form);
}

// With no IoT platform configured "QLF" would reboot the device to a placeholder host: it
// writes nothing and says so, while "DVK" (the technician's own server) still writes.
void TestTarnV3Page::qlfWithoutThePlatformWritesNothing()
{
    AppSetting setting = *app_setting::load();
    setting.server = 1;
    setting.serverAddress = QStringLiteral("http://own.server.invalid:8080");
    app_setting::save(setting);
    DebugLogCapture log;
    TarnV3Page* page = open();
    QVERIFY(page);
    tap(page, QStringLiteral("QLF"));
    QTRY_COMPARE(toastText(page), QStringLiteral("fail preset not configured"));
    QVERIFY(log.contains(QStringLiteral("changeConnectInfo: preset QLF is not configured")));
    // The only form the device gets is the one "DVK" writes after it.
    tap(page, QStringLiteral("DVK"));
    QVERIFY(f.device->waitForPath("/index.htm"));
    const QList<FakeHttpRequest> sent = f.device->requestsTo("/index.htm");
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.contains("txtBootstrapServer=http%3A%2F%2Fown.server.invalid%3A8080&"));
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

// A change of the stored record redraws the row and the title, and what the tiles send follows
// it: the address (the next request goes to the new device), the presets, the tester and the file.
void TestTarnV3Page::settingsChangeRedrawsTheRow()
{
    TarnV3Page* page = open();
    QVERIFY(page);
    QObject context;
    QStringList messages;
    page->bloc()->streamMessage().listen(&context, [&messages](const QString& text) { messages << text; });
    QVERIFY(gui_find::label(page, f.device->baseUrl()));
    QVERIFY(!gui_find::button(page, QStringLiteral("DVK")));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().tarnId.isEmpty(), 6000);
    tap(page, QStringLiteral("Xóa Audio"));
    QTRY_VERIFY(messages.contains(QStringLiteral("ID, file-url empty")));

    FakeV3Device other; // the next device on the bench
    QVERIFY(other.listen());
    AppSetting setting = *app_setting::load();
    setting.device_ip = other.baseUrl();
    setting.tester = QStringLiteral("Nguyen Van");
    setting.server = 1;
    setting.serverAddress = QStringLiteral("http://own.server.invalid:8080");
    setting.file_server_path = QStringLiteral("https://files.invalid/test.mp3");
    app_setting::save(setting);
    QCOMPARE(GlobalVariable::deviceAddress, other.baseUrl());
    QTRY_VERIFY(gui_find::label(page, other.baseUrl()));
    QVERIFY(!gui_find::label(page, f.device->baseUrl()));
    QVERIFY(gui_find::label(page, QStringLiteral("Tester: Nguyen Van")));
    QVERIFY(!gui_find::label(page, QStringLiteral("Tester: dorvik")));

    const int before = f.deviceRequests();
    tap(page, QStringLiteral("Xóa Audio"));
    QVERIFY(other.waitForPath("/media.htm"));
    QCOMPARE(lastBody(other, "/media.htm"), QByteArray("slMid=33333&txtMdCmd=2"));
    tap(page, QStringLiteral("DVK"));
    QVERIFY(other.waitForPath("/index.htm"));
    QVERIFY(lastBody(other, "/index.htm")
                .startsWith("txtLanIp=127.0.0.1&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1"
                            "&txtBootstrapServer=http%3A%2F%2Fown.server.invalid%3A8080&slMqttSecurity=0"
                            "&txtMqttServer=own.server.invalid&"));
    QCOMPARE(messages.count(QStringLiteral("ID, file-url empty")), 1);
    // Only polls that were already due can still have reached the first device.
    for (const FakeHttpRequest& request : f.device->server().requests().mid(before))
        QVERIFY2(request.method == "GET", request.path.constData());
}

// "FM" and "Phát" post the test shows of the stored record to the device, each with exactly the
// device credential and the bare JSON content type.
void TestTarnV3Page::testShowsFromStepTwo()
{
    AppSetting setting = *app_setting::load();
    setting.fm_freq = 88.3;
    setting.file_server_path = QStringLiteral("https://files.invalid/test.mp3");
    setting.file_crc = 77;
    setting.file_size = 4096;
    setting.file_duration = 29;
    app_setting::save(setting);
    TarnV3Page* page = open();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().tarnId.isEmpty(), 6000);
    const qint64 earliest = QDateTime::currentSecsSinceEpoch();
    tap(page, QStringLiteral("FM"));
    tap(page, QStringLiteral("Phát"));
    QVERIFY(f.device->waitForPath("/api/bullentin", 2));
    const qint64 latest = QDateTime::currentSecsSinceEpoch();

    // Each write goes out on a connection of its own, so the two may arrive in either order.
    QList<FakeHttpRequest> shows = f.device->requestsTo("/api/bullentin");
    std::sort(shows.begin(), shows.end(),
        [](const FakeHttpRequest& a, const FakeHttpRequest& b) { return a.body < b.body; });
    const QStringList templates {
        R"({"mid":11111,"summary":"TestAudio","prio":4,"mode":2,"repeat":0,"days":127,"ts":[%1],)"
        R"("ds":[600],"start":%2,"expired":%3,"files":[{"id":276273,"index":0,"type":2,"size":0,"cs":0,)"
        R"("duration":600,"url":"88300"}],"version":1,"created":%2})",
        R"({"mid":33333,"summary":"TestAudio","prio":4,"mode":2,"repeat":0,"days":127,"ts":[%1],)"
        R"("ds":[29],"start":%2,"expired":%3,"files":[{"id":276273,"index":0,"type":3,"size":4096,)"
        R"("cs":77,"duration":29,"url":"https://files.invalid/test.mp3"}],"version":1,"created":%2})",
    };
    const QList<qint64> lifetimes { 600 + 1800, 29 + 1800 };
    for (int i = 0; i < 2; ++i) {
        const FakeHttpRequest& sent = shows.at(i);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.ownHeaderNames(), (QByteArrayList { "authorization", "content-type" }));
        QCOMPARE(sent.header("Authorization"), kBasic);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        const OrderedJson body = decodeJsonObject(sent.body);
        const qint64 start = body["start"].get<qint64>();
        QVERIFY(start >= earliest && start <= latest);
        const qint64 secondOfDay = QDateTime::fromSecsSinceEpoch(start).time().msecsSinceStartOfDay() / 1000;
        QCOMPARE(QString::fromUtf8(sent.body),
            templates.at(i).arg(secondOfDay).arg(start).arg(start + lifetimes.at(i)));
    }
}

// The identity read at 3 s waits for the page's login, then registers the device with the bare
// token; whatever the server answers is only logged.
void TestTarnV3Page::registrationAfterTheLogin()
{
    FakeHttpReply login = FakeHttpReply::json(200, R"({"token":"tok-1"})");
    login.delayMs = 3800;
    f.admin->route("POST", "/admin/login", login);
    TarnV3Page* page = open();
    QVERIFY(page);
    QVERIFY(f.device->waitForPath("/index.json", 1, 6000));
    QCOMPARE(f.admin->requestCount(), 1); // the login, still unanswered
    QVERIFY(f.admin->waitForRequests(2, 3000));
    const FakeHttpRequest sent = f.admin->requests().at(1);
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, QByteArray("/admin/devices"));
    QCOMPARE(sent.body, QByteArray(R"({"ext_id":"V3TEST0001","name":"V3TEST0001","areas":",1703321984,"})"));
    QCOMPARE(sent.header("Authorization"), QByteArray("tok-1"));
    QTest::qWait(200);
    QCOMPARE(toastText(page), QString()); // 201: nothing to say

    // A device the server already holds: its answer is only logged, nothing covers the page.
    DebugLogCapture log;
    f.admin->route("POST", "/admin/devices", FakeHttpReply::text(409, "exists"));
    QAbstractButton* refresh = refreshOf(page, QStringLiteral("> Thông tin"));
    QVERIFY(refresh);
    refresh->click();
    QVERIFY(f.admin->waitForRequests(3));
    QTRY_VERIFY(log.contains(QStringLiteral("createDevice - 409")));
    QTest::qWait(200);
    QCOMPARE(toastText(page), QString());
}

// At the window's default size a message rests below the device address, never over it.
void TestTarnV3Page::toastsLeaveTheAddressReadable()
{
    f.app->resize(1280, 800);
    TarnV3Page* page = open();
    QVERIFY(page);
    QLabel* address = gui_find::label(page, f.device->baseUrl());
    QVERIFY(address);
    tap(page, QStringLiteral("Phát"));
    QTRY_COMPARE(toastText(page), QStringLiteral("ID, file-url empty"));
    Toast* toast = Toast::current(page);
    const int addressBottom = address->mapTo(f.app.get(), QPoint(0, address->height())).y();
    QVERIFY(toast->restingPlace().y() >= addressBottom);
    QTRY_COMPARE(toast->pos(), toast->restingPlace());
}

QTEST_MAIN(TestTarnV3Page)
#include "test_tarn_v3_page.moc"
