#include "fakes/mosquitto_fixture.h"
#include "fakes/mqtt_watcher.h"
#include "fakes/stub_ffplay.h"
#include "gui/v2/older_page_bench.h"
#include "page/v2/tarn_v2_page.h"
#include "platform/debug_log.h"
#include "platform/mqtt_client.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace v3_page_test;

class TestTarnV2Page : public QObject {
    Q_OBJECT
    PageBench<TarnV2Page> f { QStringLiteral("v2") };
    std::unique_ptr<MosquittoFixture> broker;

private slots:
    void initTestCase()
    {
        broker = std::make_unique<MosquittoFixture>();
        QVERIFY2(broker->start(), qPrintable(broker->errorString()));
    }

    void init()
    {
        f.messages.clear();
        QVERIFY(f.start([](AppSetting& s) {
            s.fm_freq = 98.5;
            s.fm_duration = 120;
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/dorvik_test");
            s.streamback_duration = 60;
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
            s.file_server_path = QStringLiteral("http://127.0.0.1/test.mp3");
            s.file_crc = 7;
            s.file_size = 9;
        }));
        f.device->useV2Samples(QStringLiteral("127.0.0.1"), broker->anonymousPort());
    }

    void cleanup() { f.stop(); }

    // The four first reads 3 s after opening, with the Basic credential; class-D every 5 s and
    // the player every 8 s; nothing once the page has gone.
    void readsAndPolls()
    {
        QElapsedTimer clock;
        clock.start();
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/index.json", 1, 5000));
        QVERIFY(clock.elapsed() >= 2900);
        for (const QByteArray path : { "/status.json", "/about.json", "/gsm.json" })
            QVERIFY(f.device->waitForPath(path));
        QCOMPARE(f.device->requestsTo("/index.json").first().header("Authorization"), kBasic);
        QVERIFY(f.device->requestsTo("/settings.json").isEmpty());
        QVERIFY(f.device->waitForPath("/classd.json", 1, 4000));
        QVERIFY(clock.elapsed() >= 4900);
        QVERIFY(f.device->waitForPath("/player.json", 1, 5000));
        QVERIFY(clock.elapsed() >= 7900);
        QCOMPARE(f.device->requestsTo("/player.json").first().query, QByteArray("mid=1&chunk=1&ts=1"));
        QTRY_VERIFY(shows(page, QStringLiteral("đang phát bản tin khẩn cấp")));
        QVERIFY(f.leave());
        const int before = f.deviceRequests();
        QTest::qWait(5500);
        QCOMPARE(f.deviceRequests(), before);
    }

    // The page draws its step tiles itself: the current step shows in the body only, the header
    // stays blue-grey, and "Bước 2" is never highlighted whichever of its choices is current.
    void stepHeadersNeverShowTheCurrentStep()
    {
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        auto* step1 = qobject_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 1")));
        QVERIFY(step1);
        page->bloc()->sinkBtnStep(1);
        QTRY_VERIFY(step1->isCurrent());
        const QImage tile = step1->grab().toImage();
        const QRect box = step1->boxRect();
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8
                && qAbs(a.blue() - b.blue()) < 8;
        };
        QVERIFY(near(tile.pixelColor(box.topLeft() + QPoint(6, 6)), palette_colors::blueGrey));
        QVERIFY(near(tile.pixelColor(box.bottomLeft() + QPoint(6, -6)), palette_colors::green));
        QLabel* stepTwo = gui_find::label(page, QStringLiteral("Bước 2"));
        QVERIFY(stepTwo);
        for (const auto& [value, caption] :
            { std::pair(21, "Bật"), std::pair(23, "Phát"), std::pair(26, "Xóa") }) {
            page->bloc()->sinkBtnStep(value);
            auto* choice = qobject_cast<ButtonStepInner*>(gui_find::button(page, QString::fromUtf8(caption)));
            QVERIFY(choice);
            QTRY_VERIFY(choice->isCurrent());
            QVERIFY(!stepTwo->styleSheet().contains(palette_colors::css(palette_colors::green)));
        }
    }

    // Leaving before the first reads: none of them goes out.
    void leavingWithinThreeSeconds()
    {
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTest::qWait(1000);
        QVERIFY(f.leave());
        QTest::qWait(3000);
        QCOMPARE(f.deviceRequests(), 0);
    }

    // "virtualization" gives ffplay the listener URL, escaped, as one filter-graph argument; the
    // source password reaches neither ffplay nor the log.
    void virtualizationGetsTheListenerUrl()
    {
        StubFfplay ffplay;
        QVERIFY(ffplay.ready());
        DebugLogCapture log;
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTest::qWait(400);
        tap(page, QStringLiteral("virtualization"));
        QTRY_VERIFY(log.anyStartsWith(QStringLiteral("runProcessCli ")));
        QTRY_VERIFY(!ffplay.arguments().isEmpty());
        const QStringList sent = ffplay.arguments();
        QCOMPARE(sent.size(), 15);
        QVERIFY2(sent.last().contains(QStringLiteral("amovie='http\\:\\/\\/127.0.0.1\\:1724\\/dorvik_test'")),
            qPrintable(sent.last()));
        QVERIFY(!sent.join(QLatin1Char(' ')).contains(QStringLiteral("src-pw")));
        QVERIFY(!log.anyContains(QStringLiteral("src-pw")));
    }

    // Before the first read nothing held is written; the refusals say so.
    void beforeTheFirstRead()
    {
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTest::qWait(400);
        tap(page, QStringLiteral("ethernet"));
        tap(page, QStringLiteral("Bước 1"));
        tap(page, QStringLiteral("23017"));
        tap(page, QStringLiteral("Bước 3"));
        tap(page, QStringLiteral("Xóa"));
        tap(page, QStringLiteral("FM"));
        tap(page, QStringLiteral("Dừng"));
        QTRY_COMPARE(f.messages,
            QStringList({ "chưa lấy được thông tin", "chưa lấy được thông tin", "chưa lấy được thông tin",
                "chưa nhận thẻ nhớ", "delete all emty", "fm emty" }));
        QVERIFY(f.device->requestsTo("/").isEmpty());
    }

    // Step 3 checks the last status read from the device, then the eSIM of the held record.
    void stepThreeRefusals()
    {
        f.device->setResource(
            "/status.json", QByteArray(FakeV3Device::sampleStatus()).replace("free=7000MB", "free=0"));
        DeviceInfo physical = DeviceInfo::fromJson(decodeJsonObject(FakeV3Device::sampleV2Info({}, 0)));
        physical.sim = 0;
        f.device->setResource("/index.json", encodeJson(physical.toJson()));
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->heldInfo().has_value(), 6000);
        QVERIFY(f.device->waitForPath("/status.json"));
        QTest::qWait(200);
        tap(page, QStringLiteral("Bước 3"));
        QTRY_COMPARE(f.messages, QStringList { "chưa nhận thẻ nhớ" });
        f.device->setResource("/status.json", FakeV3Device::sampleStatus());
        page->bloc()->getDeviceStatus();
        QVERIFY(f.device->waitForPath("/status.json", 2));
        QTest::qWait(200);
        tap(page, QStringLiteral("Bước 3"));
        QTRY_COMPARE(f.messages.size(), 2);
        QCOMPARE(f.messages[1], QStringLiteral("chưa chọn esim"));
    }

    // A broker that cannot be reached: one exception line, and each command's failure text
    // ("Phát" none); "Dừng" stops the show last seen, also once the device stopped it.
    void brokerDownAndStop()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        const quint16 port = closed.serverPort();
        closed.close();
        f.device->setResource("/index.json", FakeV3Device::sampleV2Info(QStringLiteral("127.0.0.1"), port));
        DebugLogCapture log;
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->heldInfo().has_value(), 6000);
        QTRY_COMPARE(log.lines().filter(QStringLiteral("Socket exception - ")).size(), 1);
        QVERIFY(!addressGreen(page, f.device->baseUrl()));
        for (const char* tile : { "FM", "Xóa", "Bật", "Phát" })
            tap(page, QString::fromUtf8(tile));
        QTRY_COMPARE(f.messages.size(), 3);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("fm error ")) && f.messages[0].size() > 9,
            qPrintable(f.messages[0]));
        QVERIFY2(f.messages[1].startsWith(QStringLiteral("delete all ")) && f.messages[1].size() > 11,
            qPrintable(f.messages[1]));
        QCOMPARE(f.messages[2], QStringLiteral("streamback error"));
        QTest::qWait(200);
        QCOMPARE(f.messages.size(), 3);

        // The next identity record tries the broker again.
        page->bloc()->getDeviceInfo();
        QTRY_COMPARE(log.lines().filter(QStringLiteral("Socket exception - ")).size(), 2);

        tap(page, QStringLiteral("Dừng"));
        page->bloc()->getPlayer();
        QTRY_VERIFY(shows(page, QStringLiteral("đang phát bản tin khẩn cấp")));
        f.device->setResource("/player.json", "{}");
        page->bloc()->getPlayer();
        QTRY_VERIFY(shows(page, QStringLiteral("không phát bản tin")));
        QVERIFY(f.device->requestsTo("/media.htm").isEmpty());
        tap(page, QStringLiteral("Dừng"));
        QVERIFY(f.device->waitForPath("/media.htm"));
        QCOMPARE(lastBody(*f.device, "/media.htm"), QByteArray("slMid=22222&txtMdCmd=4"));
    }

    // Long values show their start, while the record written back holds them whole; an error
    // reply's body shows as a toast of its start, the message itself whole.
    void longValuesShowTheirStartAndGoBackWhole()
    {
        const QString server = QStringLiteral("mqtt-") + QStringLiteral("s").repeated(100000);
        const QString version = QStringLiteral("v-") + QStringLiteral("ệ").repeated(100000);
        nlohmann::ordered_json info
            = nlohmann::ordered_json::parse(FakeV3Device::sampleV2Info(server, 1883).toStdString());
        info["version"] = version.toStdString();
        f.device->setResource("/index.json", QByteArray::fromStdString(info.dump()));
        TarnV2Page* page = f.openRead();
        QVERIFY(page);
        const qsizetype bound = shown_text::kShownChars;
        const auto start = [bound](const QString& text) { return text.left(bound) + QStringLiteral("…"); };
        QTRY_VERIFY(shows(page, start(server)));
        QVERIFY(shows(page, start(version)));
        tap(page, QStringLiteral("ethernet"));
        QVERIFY(f.device->waitForPath("/"));
        QCOMPARE(formValue(lastBody(*f.device, "/"), QStringLiteral("txtMqttServer")), server);

        const QByteArray body = QByteArray("busy ").repeated(40000);
        f.device->script("GET", "/status.json", FakeHttpReply::text(500, body));
        page->bloc()->getDeviceStatus();
        const QString message = QStringLiteral("get status error ") + QString::fromLatin1(body);
        QTRY_VERIFY(f.messages.contains(message));
        QTRY_COMPARE(toastText(page), start(message));
    }

    // After the reads: one 3.1 connection with the run's id, the address green, the commands at
    // the broker byte for byte (the source password put back), the writes of the held record.
    // "play" has the page's player fetch the listener form of the streamback URL: no user part,
    // no password.
    void playFetchesTheListenerUrl()
    {
        QTcpServer stream;
        QVERIFY(stream.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        QByteArray request;
        QObject::connect(&stream, &QTcpServer::newConnection, &stream, [&stream, &request] {
            QTcpSocket* socket = stream.nextPendingConnection();
            QObject::connect(
                socket, &QTcpSocket::readyRead, socket, [socket, &request] { request += socket->readAll(); });
        });
        f.storeSetting([&stream](AppSetting& s) {
            s.streamback_url
                = QStringLiteral("icecast://source@127.0.0.1:%1/dorvik_test").arg(stream.serverPort());
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
        });
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        tap(page, QStringLiteral("play"));
        QTRY_VERIFY_WITH_TIMEOUT(request.contains("\r\n\r\n"), 10000);
        QVERIFY2(request.startsWith("GET /dorvik_test HTTP/1."), request.constData());
        QVERIFY(!request.contains("src-pw"));
        QVERIFY(!request.toLower().contains("authorization"));
        tap(page, QStringLiteral("stop"));
    }

    // The player line names the FM test show, and any other show by its id, 64-bit ones too;
    // "Dừng" stops the last id shown.
    void playerLineAndStop()
    {
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->heldInfo().has_value(), 6000);
        const std::pair<const char*, const char*> players[] = {
            { "{\"playing\":\"ID=(11111,prio=1,x\"}", "đang phát bản tin FM" },
            { "{\"playing\":\"ID=(345,prio=1\"}", "đang phát : 345" },
            { "{\"playing\":\"ID=(4294989518,prio=1\"}", "đang phát : 4294989518" },
        };
        for (const auto& [player, text] : players) {
            f.device->setResource("/player.json", player);
            page->bloc()->getPlayer();
            QTRY_VERIFY2(v3_page_test::shows(page, QString::fromUtf8(text)), text);
        }
        QVERIFY(!v3_page_test::shows(page, QStringLiteral("đang phát bản tin khẩn cấp")));
        tap(page, QStringLiteral("Dừng"));
        QVERIFY(f.device->waitForPath("/media.htm"));
        QCOMPARE(lastBody(*f.device, "/media.htm"), QByteArray("slMid=4294989518&txtMdCmd=4"));
    }

    // The address is green while the link works, also once it came back by itself (state 3);
    // grey while it is down or reconnecting.
    void addressGreenWhileTheLinkWorks()
    {
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(addressGreen(page, f.device->baseUrl()), 8000);
        for (const auto& [state, green] :
            { std::pair { 2, false }, { 3, true }, { 0, false }, { 1, true } }) {
            page->bloc()->sinkMqttStatus(state);
            QTRY_COMPARE(addressGreen(page, f.device->baseUrl()), green);
        }
    }

    // "Bật" and "Tắt" need a streamback duration: 0 refuses with "streamback error" and sends
    // nothing, though the id and the URL are there.
    void streambackNeedsItsDuration()
    {
        MqttWatcher watcher(broker->anonymousPort());
        f.storeSetting([](AppSetting& s) {
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/dorvik_test");
            s.streamback_duration = 0;
        });
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(addressGreen(page, f.device->baseUrl()), 8000);
        tap(page, QStringLiteral("Bật"));
        tap(page, QStringLiteral("Tắt"));
        QTRY_COMPARE(f.messages, QStringList({ "streamback error", "streamback error" }));
        QTest::qWait(300);
        QVERIFY(watcher.messages.isEmpty());
    }

    // A port at 2 shows "OFF" and a tap sends command 0; a device whose status never answers
    // leaves the window working and the rest of the page drawn.
    void ioPortsBesideAStalledDevice()
    {
        f.device->setResource("/io.json",
            "{\"devices\":[{\"addr\":1,\"name\":\"IO1\",\"enable\":1,\"value\":2},"
            "{\"addr\":2,\"name\":\"IO2\",\"enable\":1,\"value\":1}],\"schedules\":[]}");
        f.device->script("GET", "/status.json", FakeHttpReply::stalled());
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/status.json", 1, 5000));
        QVERIFY(f.device->waitForPath("/io.json", 1, 5000));
        QTRY_VERIFY(gui_find::item(page, QStringLiteral("OFF")));
        QVERIFY(gui_find::item(page, QStringLiteral("ON")));
        tap(page, QStringLiteral("OFF"));
        QVERIFY(f.device->waitForPath("/io-ct.json"));
        QCOMPARE(f.device->requestsTo("/io-ct.json").first().query, QByteArray("addr=1&cmd=0"));
        QTRY_VERIFY(shows(page, QStringLiteral("FM ok")));
    }

    // A screen reader finds the port not at 1 as a button "OFF" beside its name, and presses it:
    // a port at 0 goes on, any other goes to 0.
    void ioSwitchPressedByAssistiveTool_data()
    {
        QTest::addColumn<QByteArray>("io");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("after");
        const QByteArray atTwo = "{\"devices\":[{\"addr\":7,\"name\":\"siren\",\"enable\":1,\"value\":2},"
                                 "{\"addr\":8,\"name\":\"IO2\",\"enable\":1,\"value\":1}],\"schedules\":[]}";
        QTest::newRow("a port at 0") << FakeV3Device::sampleIo() << "IO1" << QByteArray("addr=1&cmd=1")
                                     << "ON";
        QTest::newRow("a port at 2") << atTwo << "siren" << QByteArray("addr=7&cmd=0") << "OFF";
    }

    void ioSwitchPressedByAssistiveTool()
    {
        QFETCH(QByteArray, io);
        QFETCH(QString, port);
        QFETCH(QByteArray, query);
        QFETCH(QString, after);
        f.device->setResource("/io.json", io);
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/io.json", 1, 5000));
        v3_page_test::pressesIoSwitchAsAssistiveTool(page, *f.device, port, query, after);
    }

    // A device of 5,000 io ports: each stays within reach in the strip, and a switch redraws
    // itself; leaving while the ports come in leaves nothing behind.
    void manyIoPortsStayReachable()
    {
        f.device->setResource("/io.json", manyPorts(5000));
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        v3_page_test::manyIoPortsStayReachable(page, *f.device, 5000);
    }

    void leavingWhilePortsLoad_data()
    {
        QTest::addColumn<bool>("laidOut");
        QTest::newRow("the list still being read") << false;
        QTest::newRow("the list being laid out") << true;
    }

    void leavingWhilePortsLoad()
    {
        QFETCH(bool, laidOut);
        v3_page_test::leavesWhilePortsLoad(
            f, [this] { return f.openPage(); }, laidOut);
    }

    void testsTheDevice()
    {
        MqttWatcher watcher(broker->anonymousPort());
        // Every case's page connects under the run's id: only the lines of this case count.
        const qsizetype logBefore = broker->log().size();
        TarnV2Page* page = f.openPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(addressGreen(page, f.device->baseUrl()), 8000);
        QTRY_VERIFY(broker->log().mid(logBefore).contains(
            QStringLiteral(" as ") + GlobalVariable::uuid() + QStringLiteral(" (p1")));
        QTRY_VERIFY(page->heldInfo().has_value());
        // The first reads go out together, so the modem's record may land after the FM line.
        QTRY_VERIFY(shows(page, QStringLiteral("FM ok")));
        QTRY_VERIFY(shows(page, QStringLiteral("861234 - EC25")));
        QVERIFY(shows(page, QStringLiteral("LTE - -71dBm")));
        // The modem's refresh shows the placeholder until the read's record is in.
        tap(page, QStringLiteral("refresh gsm"));
        QTRY_VERIFY(!shows(page, QStringLiteral("861234 - EC25")));
        QTRY_VERIFY(shows(page, QStringLiteral("861234 - EC25")));
        const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(path));

        tap(page, QStringLiteral("Xóa"));
        QTRY_COMPARE(watcher.messages.size(), 2);
        QCOMPARE(watcher.messages[0].topic, QStringLiteral("h2/d/20240001"));
        QCOMPARE(watcher.messages[0].payload, QByteArray("{\"id\":20240001, \"opcode\":28, \"data\":0}"));
        QCOMPARE(watcher.messages[1].payload,
            QByteArray("{\"id\":20240001,\"opcode\":29,\"data\":{\"stream_url\":"
                       "\"icecast://source:src-pw@127.0.0.1:1724/dorvik_test\",\"cmd\":2,\"timeout\":60}}"));
        tap(page, QStringLiteral("FM"));
        QTRY_COMPARE(watcher.messages.size(), 3);
        QVERIFY(watcher.messages[2].payload.contains("\"frequency\":98500,"));
        tap(page, QStringLiteral("Bật"));
        QTRY_COMPARE(watcher.messages.size(), 4);
        QVERIFY(watcher.messages[3].payload.contains("source:src-pw@"));
        QVERIFY(watcher.messages[3].payload.contains("\"cmd\":0,"));

        tap(page, QStringLiteral("ethernet"));
        QVERIFY(f.device->waitForPath("/"));
        QVERIFY(lastBody(*f.device, "/").contains("&slTxType=0&slSim=1&"));
        tap(page, QStringLiteral("psim"));
        QVERIFY(f.device->waitForPath("/", 2));
        QVERIFY(lastBody(*f.device, "/").contains("&slTxType=0&slSim=0&"));
        tap(page, QStringLiteral("esim"));
        QVERIFY(f.device->waitForPath("/", 3));
        QVERIFY(lastBody(*f.device, "/").contains("&slTxType=0&slSim=1&"));
        tap(page, QStringLiteral("23017"));
        QVERIFY(f.device->waitForPath("/", 4));
        QVERIFY(lastBody(*f.device, "/").contains("&slIot=1&"));
        QTRY_VERIFY(
            f.messages.contains(QStringLiteral("thay đổi cài đặt thành công, đang khởi động lại ...")));

        // Step 4 writes the record held before the tap; step 3 then refuses until new reads.
        tap(page, QStringLiteral("Bước 4"));
        QVERIFY(f.device->waitForPath("/", 5));
        QVERIFY(lastBody(*f.device, "/").contains("&slTxType=1&slSim=1&"));
        QTRY_VERIFY(!page->heldInfo().has_value());
        QCOMPARE(page->model(), QStringLiteral("VIREL"));
        f.messages.clear();
        tap(page, QStringLiteral("Bước 3"));
        QTRY_COMPARE(f.messages.count(QStringLiteral("chưa nhận thẻ nhớ")), 1);
        QVERIFY(!f.messages.contains(QStringLiteral("chưa chọn esim")));
    }
};

QTEST_MAIN(TestTarnV2Page)
#include "test_tarn_v2_page.moc"
