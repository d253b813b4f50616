// The legacy encoder page against the fake device on 127.0.0.2 with the encoder's records (its
// forms taken with 302) and a mosquitto of the test's own on 127.0.0.1.
#include "fakes/mosquitto_fixture.h"
#include "fakes/mqtt_watcher.h"
#include "fakes/stub_ffplay.h"
#include "gui/v2/older_page_bench.h"
#include "page/enc/tarn_enc.h"
#include "platform/debug_log.h"
#include "entity/default_records.h"
#include "utils/global_variable.h"
#include "widgets/buttons.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <functional>

using namespace v3_page_test;

namespace {

// Whether a step tile or a step-2 choice is drawn as the highlighted one.
bool highlighted(QWidget* page, const QString& text)
{
    QAbstractButton* button = gui_find::button(page, text);
    if (auto* step = qobject_cast<ButtonStep*>(button))
        return step->isCurrent();
    if (auto* choice = qobject_cast<ButtonStepInner*>(button))
        return choice->isCurrent();
    return false;
}

// The settings form the sample encoder gets, with the fields a test changed.
QByteArray sampleForm(const QByteArray& simMode, const QByteArray& audioSource, const QByteArray& mountPoint,
    const QByteArray& mqtt = "txtMqttServer=&txtMqttPort=0")
{
    return "txtLanIp=127.0.0.2&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1&slMqttSecurity=0&" + mqtt
        + "&txtStreamingServer=stream.invalid&txtMountPoint=" + mountPoint
        + "&txtStreamingPort=8000&slSimMode=" + simMode
        + "&slMobileMode=4&txtMobileApn=v-internet&slAudioSource=" + audioSource
        + "&txtGenericCycle=120&txtStatusCycle=60&txtVolume=70&txtFmVolume=60&slFmMode=1";
}

QByteArray encInfo(const QString& tarnId, const QString& mqttServer, qint64 mqttPort)
{
    DeviceInfoEnc info
        = DeviceInfoEnc::fromJson(decodeJsonObject(FakeV3Device::sampleEncInfo(mqttServer, mqttPort)));
    info.tarnId = tarnId;
    return encodeJson(info.toJson());
}

} // namespace

class TestTarnEncPage : public QObject {
    Q_OBJECT
    PageBench<TarnENC> f { QStringLiteral("enc") };
    std::unique_ptr<MosquittoFixture> broker;

    int sent(const QByteArray& path) const { return int(f.device->requestsTo(path).size()); }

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
            s.fm_duration = 600;
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/dorvik_test");
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
        }));
        f.device->useEncSamples();
    }

    void cleanup() { f.stop(); }

    // The four first reads 3 s after opening, with the Basic credential, drawn into the panels;
    // the player without a query every 8 s, its text in red as it stands; nothing once the page
    // has gone.
    void readsAndPolls()
    {
        QElapsedTimer clock;
        clock.start();
        TarnENC* page = f.openPage();
        QVERIFY(page);
        QVERIFY(shows(page, QStringLiteral("tarn-enc")));
        QVERIFY(f.device->waitForPath("/index.json", 1, 5000));
        QVERIFY(clock.elapsed() >= 2900);
        for (const QByteArray path : { "/status.json", "/about.json", "/gsm.json" })
            QVERIFY(f.device->waitForPath(path));
        QCOMPARE(f.device->requestsTo("/index.json").first().header("Authorization"), kBasic);
        QCOMPARE(sent("/player.json"), 0);
        for (const char* text :
            { "1234", "Micro", "stream.invalid", "enc 1", "eSim(Quilla profile)", "FM receiver", "3h",
                "fw 1.4.2 | hw ENC1", "10.9.8.7", "867777 - EC200", "LTE - -65dBm", "452040000000009" })
            QTRY_VERIFY2(
                shows(page, QString::fromUtf8(text)) || gui_find::button(page, QString::fromUtf8(text)),
                text);
        QVERIFY(f.device->waitForPath("/player.json", 1, 5500));
        QVERIFY(clock.elapsed() >= 7900);
        QCOMPARE(f.device->requestsTo("/player.json").first().query, QByteArray());
        QTRY_VERIFY(shows(page, QStringLiteral("FM 98.5 - 11111")));
        QVERIFY(gui_find::label(page, QStringLiteral("FM 98.5 - 11111"))
                    ->styleSheet()
                    .contains(palette_colors::css(palette_colors::red)));
        QVERIFY(f.messages.isEmpty());

        QVERIFY(f.leave());
        const int before = f.deviceRequests();
        QTest::qWait(8500);
        QCOMPARE(f.deviceRequests(), before);
    }

    // Leaving before the first reads: none goes out.
    void leavingWithinThreeSeconds()
    {
        QVERIFY(f.openPage());
        QTest::qWait(1000);
        QVERIFY(f.leave());
        QTest::qWait(3000);
        QCOMPARE(f.deviceRequests(), 0);
    }

    // Each failing read shows its family text (the player none) and leaves every panel on the
    // record it showed; a reply that is JSON of the wrong shape is only logged; a read that
    // never ends holds up nothing else.
    void failedReadsKeepTheLastRecords()
    {
        TarnENC* page = f.openRead();
        QVERIFY(page);
        BlocTarnENC* bloc = page->bloc();
        bloc->getPlayer();
        QTRY_VERIFY(shows(page, QStringLiteral("FM 98.5 - 11111")));
        struct Case {
            const char* path;
            FakeHttpReply reply;
            std::function<void()> read;
            QString message; // exact, or a prefix followed by the reason when it ends with a blank
        };
        const std::function<void()> info = [bloc] { bloc->getDeviceInfo(); };
        const std::function<void()> status = [bloc] { bloc->getDeviceStatus(); };
        const std::function<void()> about = [bloc] { bloc->getDeviceAbout(); };
        const std::function<void()> gsm = [bloc] { bloc->getGsm(); };
        const std::function<void()> player = [bloc] { bloc->getPlayer(); };
        const QList<Case> cases {
            { "/index.json", FakeHttpReply::text(404, "nope"), info, QStringLiteral("get info error 404") },
            { "/status.json", FakeHttpReply::text(404, "no status"), status,
                QStringLiteral("get status error no status") },
            { "/about.json", FakeHttpReply::text(500, "x"), about,
                QStringLiteral("lỗi lấy thông tin about") },
            { "/gsm.json", FakeHttpReply::text(404, "x"), gsm, QStringLiteral("lỗi lấy thông tin gsm") },
            { "/player.json", FakeHttpReply::text(500, "x"), player, QString() },
            { "/index.json", FakeHttpReply::json(200, "{\"tarnId\":"), info,
                QStringLiteral("get info error ") },
            { "/about.json", FakeHttpReply::closed(), about, QStringLiteral("lỗi lấy thông tin about ") },
            { "/gsm.json", FakeHttpReply::closed(), gsm, QStringLiteral("lỗi lấy thông tin gsm ") },
            { "/index.json", FakeHttpReply::json(200, "{\"tarnId\":\"9\"}"), info, QString() },
            { "/status.json", FakeHttpReply::json(200, "{\"uptime\":1}"), status, QString() },
            { "/status.json", FakeHttpReply::stalled(), status, QString() },
        };
        for (const Case& c : cases) {
            const QByteArray path(c.path);
            const QString name = QString::fromLatin1(c.path) + QLatin1Char(' ') + c.message;
            f.messages.clear();
            const int before = sent(path);
            f.device->script("GET", path, c.reply);
            c.read();
            QVERIFY2(f.device->waitForPath(path, before + 1), qPrintable(name));
            if (c.message.endsWith(QLatin1Char(' '))) {
                QTRY_VERIFY2(f.messages.size() == 1 && f.messages[0].startsWith(c.message)
                        && f.messages[0].size() > c.message.size(),
                    qPrintable(name + QStringLiteral(" got ") + f.messages.join(QLatin1Char('|'))));
            } else if (!c.message.isEmpty()) {
                QTRY_COMPARE(f.messages, QStringList { c.message });
            } else {
                QTest::qWait(300);
                QVERIFY2(
                    f.messages.isEmpty(), qPrintable(name + QStringLiteral(" got ") + f.messages.join('|')));
            }
            f.device->unscript("GET", path);
            for (const char* text : { "1234", "3h", "10.9.8.7", "867777 - EC200", "FM 98.5 - 11111" })
                QVERIFY2(
                    shows(page, QString::fromUtf8(text)), qPrintable(name + QStringLiteral(": ") + text));
        }
        // The window still works beside the stalled read: a refresh redraws the modem panel.
        tap(page, QStringLiteral("refresh gsm"));
        QTRY_VERIFY(!shows(page, QStringLiteral("867777 - EC200")));
        QTRY_VERIFY(shows(page, QStringLiteral("867777 - EC200")));
    }

    // The source tiles and "nanoSim" post the whole 18-field form of the held record; a 302
    // says so and reads the identity once, 2 s later; a 200 is a failure with its body and no
    // re-read; the clock form is silent at 302 and reports a 200.
    void formsAndTheReRead()
    {
        DebugLogCapture log;
        TarnENC* page = f.openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Micro"));
        QVERIFY(f.device->waitForPath("/index.htm"));
        QElapsedTimer clock;
        clock.start();
        const FakeHttpRequest form = f.device->requestsTo("/index.htm").last();
        QCOMPARE(form.method, QByteArray("POST"));
        QCOMPARE(form.body, sampleForm("1", "2", "enc+1"));
        QCOMPARE(form.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(form.header("Authorization"), kBasic);
        QTRY_COMPARE(f.messages, QStringList { "thay đổi thành công ..." });
        QVERIFY(log.anyStartsWith(QStringLiteral("changeAudioSource {txtLanIp: 127.0.0.2, txtLanSubnet: ")));
        QVERIFY(log.contains(QStringLiteral("reset default 302 ")));
        QVERIFY(f.device->waitForPath("/index.json", 2, 3000));
        QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(2500);
        QCOMPARE(sent("/index.json"), 2);

        // The re-read record is held again: "nanoSim" writes it with its own source.
        QTRY_COMPARE(page->heldInfo()->audioSource, QStringLiteral("1"));
        tap(page, QStringLiteral("nanoSim"));
        QVERIFY(f.device->waitForPath("/index.htm", 2));
        QCOMPARE(f.device->requestsTo("/index.htm").last().body, sampleForm("0", "1", "enc+1"));
        QTRY_COMPARE(f.messages.size(), 2);
        QVERIFY(f.device->waitForPath("/index.json", 3, 3000));

        f.messages.clear();
        f.device->script("POST", "/index.htm", FakeHttpReply::text(200, "ok"));
        tap(page, QStringLiteral("esim"));
        QTRY_COMPARE(f.messages, QStringList { "reset fail ok - 200" });
        QTest::qWait(2500);
        QCOMPARE(sent("/index.json"), 3);

        f.messages.clear();
        tap(page, QStringLiteral("set time"));
        QVERIFY(f.device->waitForPath("/admin.htm"));
        QVERIFY(f.device->requestsTo("/admin.htm")
                    .last()
                    .body.startsWith("txtPassOld=&txtPassNew=&txtPassNewCfn=&txtCmd=3&txtRtc="));
        QVERIFY(log.anyStartsWith(QStringLiteral("getDeviceAdminSetTime 302")));
        QTest::qWait(300);
        QVERIFY(f.messages.isEmpty());
        f.device->script("POST", "/admin.htm", FakeHttpReply::text(200, "ok"));
        tap(page, QStringLiteral("set time"));
        QTRY_COMPARE(f.messages, QStringList { "setTime error 200" });
    }

    // A write taken just before leaving: its re-read never goes out.
    void leavingDropsThePendingReRead()
    {
        TarnENC* page = f.openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Line In"));
        QTRY_COMPARE(f.messages, QStringList { "thay đổi thành công ..." });
        QVERIFY(page->bloc()->reReadPending());
        QVERIFY(f.leave());
        QTest::qWait(2500);
        QCOMPARE(sent("/index.json"), 1);
    }

    // Before the first read only the placeholder is shown: nothing is written, each write says
    // so, the FM choices miss the device id; step 4 still highlights itself.
    void placeholderWritesNothing()
    {
        TarnENC* page = f.openPage();
        QVERIFY(page);
        for (const char* tile : { "nanoSim", "esim", "Micro", "FM Receiver", "Bước 4", "Bật FM", "Xóa FM" })
            tap(page, QString::fromUtf8(tile));
        QTRY_COMPARE(f.messages,
            QStringList({ "chưa lấy được thông tin", "chưa lấy được thông tin", "chưa lấy được thông tin",
                "chưa lấy được thông tin", "chưa lấy được thông tin", "fm emty", "fm emty" }));
        QTRY_VERIFY(highlighted(page, QStringLiteral("Bước 4")));
        QTest::qWait(200);
        QCOMPARE(sent("/index.htm"), 0);
        QCOMPARE(GlobalVariable::tarnEncInfo().simMode, -1);
        QCOMPARE(GlobalVariable::tarnEncInfo().mountPoint, QString());
    }

    // Step 1 does nothing; the source choices highlight and say what to do; step 4 blanks the
    // panels, writes the held record with nano SIM, line in and "live", and the re-read fills
    // the identity again.
    void stepsRow()
    {
        TarnENC* page = f.openRead();
        QVERIFY(page);
        QVERIFY(shows(page, QStringLiteral("Bước 2 - Kiểm tra nguồn số hóa")));
        QCOMPARE(gui_find::button(page, QStringLiteral("Bật FM"))->size(), QSize(70, 30));
        QCOMPARE(gui_find::button(page, QStringLiteral("Nguồn\nMicro"))->size(), QSize(80, 50));
        const int before = f.deviceRequests();
        tap(page, QStringLiteral("Bước 1"));
        QTest::qWait(300);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!highlighted(page, QStringLiteral("Bước 1")));
        QCOMPARE(f.deviceRequests(), before);

        tap(page, QStringLiteral("Nguồn\nLine in"));
        QTRY_COMPARE(f.messages, QStringList { "Cấp âm thanh vào đường linein và thực hiện kiểm tra" });
        QTRY_VERIFY(highlighted(page, QStringLiteral("Nguồn\nLine in")));
        tap(page, QStringLiteral("Nguồn\nMicro"));
        QTRY_COMPARE(f.messages.size(), 2);
        QCOMPARE(f.messages[1], QStringLiteral("Cắm mic vào cổng và thực hiện kiểm tra"));
        QTRY_VERIFY(highlighted(page, QStringLiteral("Nguồn\nMicro")));
        QVERIFY(!highlighted(page, QStringLiteral("Nguồn\nLine in")));
        QCOMPARE(f.deviceRequests(), before);

        tap(page, QStringLiteral("Bước 4"));
        QVERIFY(f.device->waitForPath("/index.htm"));
        QCOMPARE(f.device->requestsTo("/index.htm").last().body, sampleForm("0", "0", "live"));
        QTRY_VERIFY(highlighted(page, QStringLiteral("Bước 4")));
        QTRY_VERIFY(!shows(page, QStringLiteral("1234")));
        QVERIFY(!shows(page, QStringLiteral("3h")));
        QVERIFY(!shows(page, QStringLiteral("867777 - EC200")));
        QVERIFY(shows(page, QStringLiteral("--")));
        QVERIFY(!page->heldInfo().has_value());
        QVERIFY(f.device->waitForPath("/index.json", 2, 3000));
        QTRY_VERIFY(shows(page, QStringLiteral("1234")));
    }

    // A record naming the broker: one 3.1 connection with the run's id, the address green, no
    // second one for later records; the FM show and the delete byte for byte on "h2/d/1234";
    // leaving disconnects.
    void mqttCommands()
    {
        f.device->setResource(
            "/index.json", FakeV3Device::sampleEncInfo(QStringLiteral("127.0.0.1"), broker->anonymousPort()));
        MqttWatcher watcher(broker->anonymousPort());
        TarnENC* page = f.openPage();
        QVERIFY(page);
        page->bloc()->setClockForTesting([] { return qint64(1700000000); });
        QVERIFY(!addressGreen(page, f.device->baseUrl()));
        QTRY_VERIFY_WITH_TIMEOUT(addressGreen(page, f.device->baseUrl()), 8000);
        const QString connection = QStringLiteral(" as ") + GlobalVariable::uuid() + QStringLiteral(" (p1");
        QCOMPARE(broker->log().count(connection), 1);
        QTRY_VERIFY(shows(page, QStringLiteral("867777 - EC200")));
        QTRY_VERIFY(shows(page, QStringLiteral("fw 1.4.2 | hw ENC1")));
        page->bloc()->getPlayer();
        QTRY_VERIFY(shows(page, QStringLiteral("FM 98.5 - 11111")));
        QTest::qWait(200);
        const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(path));
        page->bloc()->getDeviceInfo();
        QVERIFY(f.device->waitForPath("/index.json", 2));
        QTest::qWait(500);
        QCOMPARE(broker->log().count(connection), 1);

        tap(page, QStringLiteral("Bật FM"));
        QTRY_COMPARE(watcher.messages.size(), 1);
        QCOMPARE(watcher.messages[0].topic, QStringLiteral("h2/d/1234"));
        QCOMPARE(watcher.messages[0].payload,
            QByteArray("{\"id\":1234,\"opcode\":74,\"data\":{\"mid\":11111,\"prio\":1,\"header\":0,"
                       "\"start\":1699968000,\"expired\":1700054000,\"mode\":2,\"repeat\":0,\"days\":127,"
                       "\"ts\":[],\"duration\":600,\"frequency\":98500,\"swtime\":300}}"));
        QTRY_COMPARE(f.messages, QStringList { "Đã gửi bản tin FM đến thiết bị" });
        QVERIFY(highlighted(page, QStringLiteral("Bật FM")));
        tap(page, QStringLiteral("Xóa FM"));
        QTRY_COMPARE(watcher.messages.size(), 2);
        QCOMPARE(watcher.messages[1].topic, QStringLiteral("h2/d/1234"));
        QCOMPARE(watcher.messages[1].payload, QByteArray("{\"id\":1234, \"opcode\":28, \"data\":0}"));
        QTRY_VERIFY(highlighted(page, QStringLiteral("Xóa FM")));
        QTest::qWait(300);
        QCOMPARE(watcher.messages.size(), 2); // no streamback stop after it

        QVERIFY(f.leave());
        QTRY_VERIFY(broker->log().contains(
            QStringLiteral("Client ") + GlobalVariable::uuid() + QStringLiteral(" disconnected")));
    }

    // An id that is not digits counts as missing, as does an FM setting at 0: "fm emty", the
    // highlight kept and nothing published.
    void fmNeedsItsValues()
    {
        f.device->setResource("/index.json",
            encInfo(QStringLiteral("12a"), QStringLiteral("127.0.0.1"), broker->anonymousPort()));
        MqttWatcher watcher(broker->anonymousPort());
        TarnENC* page = f.openRead();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(addressGreen(page, f.device->baseUrl()), 5000);
        tap(page, QStringLiteral("Nguồn\nMicro"));
        tap(page, QStringLiteral("Bật FM"));
        tap(page, QStringLiteral("Xóa FM"));
        QTRY_COMPARE(
            f.messages, QStringList({ "Cắm mic vào cổng và thực hiện kiểm tra", "fm emty", "fm emty" }));

        f.device->useEncSamples(QStringLiteral("127.0.0.1"), broker->anonymousPort());
        page->bloc()->getDeviceInfo();
        QTRY_COMPARE(page->heldInfo()->tarnId, QStringLiteral("1234"));
        f.storeSetting([](AppSetting& s) {
            s.fm_freq = 0;
            s.fm_duration = 600;
        });
        tap(page, QStringLiteral("Bật FM"));
        QTRY_COMPARE(f.messages.size(), 4);
        QCOMPARE(f.messages[3], QStringLiteral("fm emty"));
        QTest::qWait(300);
        QVERIFY(highlighted(page, QStringLiteral("Nguồn\nMicro")));
        QVERIFY(watcher.messages.isEmpty());
    }

    // A broker that cannot be reached: the failed connect only logged, the address grey; "Bật
    // FM" highlights and then reports the client's error.
    void brokerDown()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        const quint16 port = closed.serverPort();
        closed.close();
        f.device->setResource("/index.json", FakeV3Device::sampleEncInfo(QStringLiteral("127.0.0.1"), port));
        DebugLogCapture log;
        TarnENC* page = f.openRead();
        QVERIFY(page);
        QTRY_VERIFY(log.anyStartsWith(QStringLiteral("Socket exception - "))
            || log.anyStartsWith(QStringLiteral("Client exception - ")));
        QVERIFY(!log.anyStartsWith(QStringLiteral("connectMqtt ")));
        QVERIFY(!addressGreen(page, f.device->baseUrl()));
        tap(page, QStringLiteral("Bật FM"));
        QTRY_COMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("fm error ")) && f.messages[0].size() > 9,
            qPrintable(f.messages[0]));
        QVERIFY(highlighted(page, QStringLiteral("Bật FM")));
    }

    // "virtualization" gives ffplay the listener form of the stored URL: no source login.
    void virtualizationGetsTheListenerUrl()
    {
        StubFfplay ffplay;
        QVERIFY(ffplay.ready());
        DebugLogCapture log;
        TarnENC* page = f.openPage();
        QVERIFY(page);
        QTest::qWait(400);
        tap(page, QStringLiteral("virtualization"));
        QTRY_VERIFY(!ffplay.arguments().isEmpty());
        const QStringList sent = ffplay.arguments();
        QVERIFY2(sent.last().contains(QStringLiteral("amovie='http\\:\\/\\/127.0.0.1\\:1724\\/dorvik_test'")),
            qPrintable(sent.last()));
        QVERIFY(!sent.join(QLatin1Char(' ')).contains(QStringLiteral("src-pw")));
    }
};

QTEST_MAIN(TestTarnEncPage)
#include "test_tarn_enc_page.moc"
