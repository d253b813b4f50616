// The encoder v3 page against the fake device on 127.0.0.2 with an encoder identity: the reads
// and the player poll, the encoder's regions, the identity and settings handling, the streaming
// box and the forms it writes.

#include "bloc/bloc_enc_v3.h"
#include "enc_v3_page_fixture.h"
#include "entity/json/json_model.h"
#include "page/device_page/component/encoder_info_panel.h"
#include "platform/debug_log.h"
#include "utils/global_variable.h"
#include "widgets/buttons.h"
#include "widgets/plain_label.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>
#include <optional>

using namespace v3_page_test;
using namespace enc_v3_page_test;

namespace {

QByteArray encoderInfo(const std::function<void(OrderedJson&)>& change = {})
{
    OrderedJson json = decodeJsonObject(FakeV3Device::sampleEncV3Info());
    if (change)
        change(json);
    return encodeJson(json);
}

} // namespace

class TestEncV3Page : public QObject {
    Q_OBJECT
    EncV3Fixture f;
    const QStringList& messages = f.messages;

    EncV3Page* open() { return f.openPage(); }
    EncV3Page* openRead() { return f.openRead(); }

private slots:
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // Five reads 3 s after opening, in order; the player every 5 s from the opening; no class-D
    // and no health check; nothing once the page has gone.
    void readsThePlayerPollAndSilenceAfterLeaving()
    {
        QElapsedTimer clock;
        clock.start();
        EncV3Page* page = open();
        QVERIFY(page);
        QCOMPARE(f.app->router()->location(), QStringLiteral("/home/encV3"));
        QVERIFY(gui_find::label(page, QStringLiteral("ENC V3")));
        QVERIFY(gui_find::label(page, QStringLiteral("Tester: dorvik")));
        QVERIFY(gui_find::label(page, QStringLiteral("chưa lấy được thông tin")));
        QVERIFY(f.device->waitForPath("/index.json", 1, 6000));
        QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
        checkFirstReads(*f.device);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.device->waitForPath("/player.json", 1, 4000));
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f.device->waitForPath("/player.json", 2, 7000));
        QVERIFY(clock.elapsed() >= 9900);
        QVERIFY(f.device->requestsTo("/classd.json").isEmpty());
        QVERIFY(f.device->requestsTo("/api/health").isEmpty());
        QCOMPARE(f.device->requestsTo("/index.json").size(), 1);

        QVERIFY(f.leave());
        const int before = f.deviceRequests();
        QTest::qWait(5500);
        QCOMPARE(f.deviceRequests(), before);
    }

    // The encoder's regions from its records, and only those. With TARN_SCREENSHOT naming a
    // file, the page is saved there.
    void drawsTheEncodersRegions()
    {
        f.app->resize(1280, 900);
        EncV3Page* page = openRead();
        QVERIFY(page);
        const QStringList drawn { ">>>Thông tin", "ENC30001", "123456", "enc-1.4.2", "Streaming",
            "http://stream.invalid:8000/enc30001", ">>>Settings", "Ethernet", "eSim", ">>>Trạng Thái",
            "total=7800MB free=7000MB", ">>>ABOUT", "SI4735", ">>>3G/4G", "EC25/861234", "452040000000001",
            "IO1", "IO2", "STREAMBACK", "đang phát bản tin: playing fm: off slience: no" };
        for (const QString& text : drawn)
            QTRY_VERIFY2(shows(page, text), qPrintable(text));
        QVERIFY(!shows(page, QStringLiteral("chưa lấy được thông tin")));
        // No class-D box, internet line, status-column streamback row, or "Ioct" row.
        for (const QString& text : { QStringLiteral(">>>ClassD"), QStringLiteral("> Steamback"),
                 QStringLiteral("thiết bị đang mất mạng"), QStringLiteral("Ioct"), QStringLiteral("thingkey"),
                 QStringLiteral("mqtt address") })
            QVERIFY2(!gui_find::label(page, text), qPrintable(text));
        // The address line, black at 30 pt: nothing feeds the MQTT state.
        QLabel* address = gui_find::label(page, f.device->baseUrl());
        QVERIFY(address);
        QCOMPARE(address->font().pixelSize(), 30);
        QVERIFY(!address->styleSheet().contains(palette_colors::css(palette_colors::green)));
        // The tools, "psim" and "esim" side by side.
        for (const QString& tool : { QStringLiteral("set time"), QStringLiteral("ssh"),
                 QStringLiteral("ethernet"), QStringLiteral("mobile"), QStringLiteral("bản tin\ntheo lịch"),
                 QStringLiteral("play"), QStringLiteral("stop"), QStringLiteral("virtualization") })
            QVERIFY2(gui_find::button(page, tool), qPrintable(tool));
        QAbstractButton* psim = gui_find::button(page, QStringLiteral("psim"));
        QAbstractButton* esim = gui_find::button(page, QStringLiteral("esim"));
        QVERIFY(psim && esim);
        QCOMPARE(psim->size(), QSize(45, 35));
        QCOMPARE(psim->y(), esim->y());
        // Step 2's two groups under their captions.
        for (const auto& [tile, caption] :
            { std::pair { QStringLiteral("Tắt"), QStringLiteral("streamback") },
                std::pair { QStringLiteral("Xóa"), QStringLiteral("bản tin") } })
            QVERIFY2(
                gui_find::label(gui_find::button(page, tile)->parentWidget(), caption), qPrintable(caption));

        QTest::qWait(100);
        const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
        QVERIFY(!shot.isNull());
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(path));
    }

    // The model label: "VIREL-ENC", "VIREL-CT" with io control, "VIREL CP" for a CP firmware,
    // which io control does not undo; io control off reads no io ports.
    void modelLabel_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("ioct");
        QTest::addColumn<QString>("model");
        QTest::newRow("plain") << "enc-1.4.2" << 0 << "VIREL-ENC";
        QTest::newRow("io control") << "enc-1.4.2" << 1 << "VIREL-CT";
        QTest::newRow("CP firmware with io control") << "enc-CP-1.0" << 1 << "VIREL CP";
        QTest::newRow("cp firmware") << "enc-cp-1.0" << -1 << "VIREL CP";
    }
    void modelLabel()
    {
        QFETCH(QString, version);
        QFETCH(int, ioct);
        QFETCH(QString, model);
        f.device->setResource(
            "/index.json", encoderInfo([&](OrderedJson& j) { j["version"] = version.toStdString(); }));
        OrderedJson settings = decodeJsonObject(FakeV3Device::sampleSettings());
        settings["ioct"] = ioct;
        f.device->setResource("/settings.json", encodeJson(settings));
        DebugLogCapture log;
        EncV3Page* page = openRead();
        QVERIFY(page);
        QVERIFY(f.device->waitForPath("/settings.json"));
        QTRY_COMPARE(page->state().model, model);
        QTRY_COMPARE(page->state().sim, qint64(1));
        QTest::qWait(300);
        QCOMPARE(f.device->requestsTo("/io.json").isEmpty(), ioct == 0 || ioct == -1);
        QVERIFY(log.contains(QStringLiteral("Run BlocEncV3")));
        QVERIFY(log.contains(QStringLiteral(">>> STEP3 VIREL-ENC")));
    }

    // The streaming box: the edited mount point, a source chosen before a new record (which does
    // not move it), the monitoring box; "cập nhật" posts the twelve fields. The source and the
    // box chosen with the mouse, or through their accessible "Toggle" as an assistive tool
    // chooses them, reach the bloc once each; the record's own choices reach it not at all.
    void streamingBoxWritesWhatItShows_data() { gui_find::mouseOrToolRows(); }
    void streamingBoxWritesWhatItShows()
    {
        QFETCH(bool, byTool);
        EncV3Page* page = openRead();
        QVERIFY(page);
        QList<int> sources;
        QList<bool> ticks;
        QObject listening;
        page->bloc()->streamSource().listen(&listening, [&sources](int value) { sources << value; });
        page->bloc()->streamMonitoring().listen(&listening, [&ticks](bool value) { ticks << value; });
        QTRY_VERIFY(radio(page, QStringLiteral("FM")) && radio(page, QStringLiteral("FM"))->isChecked());
        QCheckBox* monitoring = page->findChild<QCheckBox*>();
        QVERIFY(monitoring && monitoring->isChecked());

        QVERIFY(gui_find::choose(page, QStringLiteral("File/Link"), byTool));
        QVERIFY(gui_find::choose(page, QStringLiteral("Monitoring"), byTool));
        QTRY_COMPARE(sources, QList<int> { 3 });
        QTRY_COMPARE(ticks, QList<bool> { false });
        // A new record with another source and monitoring redraws the rows, not the choices.
        f.device->setResource("/index.json", encoderInfo([](OrderedJson& j) {
            j["audioSource"] = 0;
            j["mountPoint"] = "renamed";
        }));
        refreshOf(page, QStringLiteral(">>>Thông tin"))->click();
        QTRY_VERIFY(shows(page, QStringLiteral("http://stream.invalid:8000/renamed")));
        QVERIFY(radio(page, QStringLiteral("File/Link"))->isChecked());
        QVERIFY(!page->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(sources, QList<int> { 3 });
        QCOMPARE(ticks, QList<bool> { false });

        QLineEdit* mount = gui_find::field(page, QStringLiteral("Mount Point"));
        QVERIFY(mount);
        QCOMPARE(mount->text(), QStringLiteral("renamed"));
        mount->setText(QStringLiteral("edited mount"));
        // The link and its copy keep the record's mount point.
        QVERIFY(shows(page, QStringLiteral("http://stream.invalid:8000/renamed")));
        DebugLogCapture log;
        tap(page, QStringLiteral("cập nhật"));
        QVERIFY(f.device->waitForPath("/index.htm"));
        QCOMPARE(lastBody(*f.device, "/index.htm"),
            QByteArray(
                "txtLanIp=127.0.0.2&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1"
                "&txtBootstrapServer=https%3A%2F%2Fiot.invalid&slMqttSecurity=1&txtMqttServer=mqtt.invalid"
                "&txtMqttPort=6668&txtStreamingServer=stream.invalid&txtStreamingPort=8000"
                "&txtMountPoint=edited+mount&slAudioSource=3&ckMonitoringSource=0"));
        QCOMPARE(f.device->requestsTo("/index.htm").last().header("Content-Type"),
            QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QTRY_VERIFY(messages.contains(QStringLiteral("change Streaming success")));
        QVERIFY(log.anyStartsWith(QStringLiteral("changeDeviceInfo {txtLanIp: 127.0.0.2, ")));
        QVERIFY(log.contains(QStringLiteral("updateStreamingSetting 200")));

        // Ticked again: "1"; a refused write reports its body and status.
        page->findChild<QCheckBox*>()->click();
        f.device->script("POST", "/index.htm", FakeHttpReply::text(500, "busy"));
        tap(page, QStringLiteral("cập nhật"));
        QVERIFY(f.device->waitForPath("/index.htm", 2));
        QCOMPARE(formValue(lastBody(*f.device, "/index.htm"), QStringLiteral("ckMonitoringSource")),
            QStringLiteral("1"));
        QTRY_VERIFY(messages.contains(QStringLiteral("fail busy 500")));
    }

    // The Mount Point field and what "cập nhật" sends of it. A mount point too long to show whole
    // shows its start in the field and the link, and the link's copy takes it whole; the update
    // sends the mount point whole while the field shows it as filled, refuses while the field
    // holds any part of its cut start (an edit at the start, at the end, one undone), and sends a
    // value typed or pasted whole in its place, unless the field's limit cut the paste. An
    // ordinary mount point is sent as it is edited.
    void mountPointGoesBackWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("mount");
        const qsizetype bound = shown_text::kShownChars;
        QTest::newRow("4,097") << QStringLiteral("m").repeated(bound + 1);
        QTest::newRow("40,000") << QStringLiteral("mnt-") + QStringLiteral("m").repeated(39996);
        QTest::newRow("1 MiB") << QStringLiteral("m").repeated(1 << 20);
        QTest::newRow("4,095 and an emoji") << QStringLiteral("m").repeated(bound - 1) + QStringLiteral("😀");
        QTest::newRow("ordinary") << QStringLiteral("enc30001");
    }
    void mountPointGoesBackWholeOrNotAtAll()
    {
        QFETCH(QString, mount);
        f.device->setResource(
            "/index.json", encoderInfo([&](OrderedJson& j) { j["mountPoint"] = mount.toStdString(); }));
        EncV3Page* page = openRead();
        QVERIFY(page);
        const QString shown = shown_text::bounded(mount);
        const bool cut = shown != mount;
        const QString link = QStringLiteral("http://stream.invalid:8000/") + mount;
        QTRY_VERIFY(shows(page, shown_text::bounded(link)));
        QLineEdit* field = gui_find::field(page, QStringLiteral("Mount Point"));
        QVERIFY(field);
        QCOMPARE(field->text(), shown);
        tap(page, QStringLiteral("copy link"));
        QCOMPARE(QApplication::clipboard()->text(), link);
        // With TARN_SCREENSHOT naming a file, the window as it shows the mount point is saved there.
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); cut && !path.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(f.app->grab().save(path));
        }

        // Each press either posts `sent` or, with none, is refused and posts nothing.
        qsizetype posts = 0;
        const auto press = [&](const std::optional<QString>& sent) {
            tap(page, QStringLiteral("cập nhật"));
            if (sent) {
                QVERIFY(f.device->waitForPath("/index.htm", int(++posts)));
                const QString posted
                    = formValue(lastBody(*f.device, "/index.htm"), QStringLiteral("txtMountPoint"));
                QCOMPARE(posted.size(), sent->size());
                QCOMPARE(posted, *sent);
                QTRY_VERIFY(messages.contains(QStringLiteral("change Streaming success")));
            } else {
                QTRY_COMPARE(toastText(page), device_panels::mountPointTooLongText());
                QTest::qWait(300);
                QCOMPARE(f.device->requestsTo("/index.htm").size(), posts);
            }
        };
        const auto orNone = [cut](const QString& text) { return cut ? std::nullopt : std::optional(text); };
        const auto key = [field](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(field, k, modifiers);
        };
        // Each step edits the field as a technician does, then says what the press should send.
        const std::pair<const char*, std::function<std::optional<QString>()>> steps[] = {
            { "as filled: the device's value, whole", [&] { return std::optional(mount); } },
            { "a key typed at the start",
                [&] {
                    field->setFocus();
                    key(Qt::Key_Home);
                    key(Qt::Key_K);
                    return orNone(QStringLiteral("k") + shown);
                } },
            { "the last character (the …) gone too",
                [&] {
                    key(Qt::Key_End);
                    key(Qt::Key_Backspace);
                    return orNone(QStringLiteral("k") + shown.chopped(1));
                } },
            { "all replaced by a value typed",
                [&] {
                    key(Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, QStringLiteral("enc30002"));
                    return std::optional(QStringLiteral("enc30002"));
                } },
            { "undone back into the edited start",
                [&] {
                    while (field->text().size() <= 8 && field->isUndoAvailable())
                        key(Qt::Key_Z, Qt::ControlModifier);
                    return field->text() == shown ? std::optional(mount) : orNone(field->text());
                } },
            { "cleared, the device's value pasted: sent unless the field's limit cut it",
                [&] {
                    key(Qt::Key_A, Qt::ControlModifier);
                    key(Qt::Key_Delete);
                    QApplication::clipboard()->setText(mount);
                    key(Qt::Key_V, Qt::ControlModifier);
                    return mount.size() < field->maxLength() ? std::optional(mount) : std::nullopt;
                } },
        };
        for (const auto& [what, edit] : steps) {
            press(edit());
            if (QTest::currentTestFailed())
                QFAIL(what);
        }

        // So every post carried the device's value or one typed or pasted whole.
        for (const FakeHttpRequest& sent : f.device->requestsTo("/index.htm")) {
            const QString posted = formValue(sent.body, QStringLiteral("txtMountPoint"));
            QVERIFY2(
                !cut || posted == mount || posted == QStringLiteral("enc30002"), qPrintable(posted.left(20)));
        }
    }

    // A record whose monitoring is 2 shows the box cleared and sends "0".
    void monitoringTwoIsNotTicked()
    {
        f.device->setResource("/index.json", encoderInfo([](OrderedJson& j) { j["monitoring"] = 2; }));
        EncV3Page* page = openRead();
        QVERIFY(page);
        QTRY_VERIFY(gui_find::button(page, QStringLiteral("cập nhật")));
        QVERIFY(!page->findChild<QCheckBox*>()->isChecked());
        tap(page, QStringLiteral("cập nhật"));
        QVERIFY(f.device->waitForPath("/index.htm"));
        QCOMPARE(formValue(lastBody(*f.device, "/index.htm"), QStringLiteral("ckMonitoringSource")),
            QStringLiteral("0"));
        QCOMPARE(formValue(lastBody(*f.device, "/index.htm"), QStringLiteral("slAudioSource")),
            QStringLiteral("1"));
    }

    // The nine-field form from step 1, "ethernet" and step 4, and what each reply shows: only 200
    // succeeds, 302 included among the failures.
    void settingsFormAndItsReplies()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        QTRY_COMPARE(page->state().sim, qint64(1));
        QTest::qWait(400);
        tap(page, QStringLiteral("Bước 1"));
        QVERIFY(f.device->waitForPath("/settings.htm"));
        QCOMPARE(lastBody(*f.device, "/settings.htm"),
            QByteArray("slTxType=0&slSim=1&slMobileMode=4&slIoct=0&slClassD=1&slActivate=1&txtVolume=50"
                       "&txtFmVolume=50&slFmMode=0"));
        QTRY_VERIFY(
            messages.contains(QStringLiteral("chuyển ethernet/esim success, đợi thiết bị khởi động")));
        // "psim" and "esim" keep the link type read and set the SIM: 0 physical, 1 eSIM.
        const QByteArray linkType = "slTxType=" + QByteArray::number(page->state().txType);
        tap(page, QStringLiteral("psim"));
        QVERIFY(f.device->waitForPath("/settings.htm", 2));
        QVERIFY(lastBody(*f.device, "/settings.htm").startsWith(linkType + "&slSim=0&"));
        tap(page, QStringLiteral("esim"));
        QVERIFY(f.device->waitForPath("/settings.htm", 3));
        QVERIFY(lastBody(*f.device, "/settings.htm").startsWith(linkType + "&slSim=1&"));

        f.device->script("POST", "/settings.htm", FakeHttpReply::text(302, "moved"));
        tap(page, QStringLiteral("mobile"));
        QVERIFY(f.device->waitForPath("/settings.htm", 4));
        QVERIFY(lastBody(*f.device, "/settings.htm").startsWith("slTxType=1&slSim=1&"));
        QTRY_VERIFY(messages.contains(QStringLiteral("fail moved 302")));

        // A form whose connection closes before the answer is its failure, sent once.
        f.device->script("POST", "/settings.htm", FakeHttpReply::closed());
        tap(page, QStringLiteral("Bước 4"));
        QVERIFY(f.device->waitForPath("/settings.htm", 5));
        QTRY_VERIFY(messages.contains(QStringLiteral("fail Connection closed}")));
        QTest::qWait(200);
        QCOMPARE(f.device->requestsTo("/settings.htm").size(), 5);
        // Step 4 forgets the device.
        QCOMPARE(page->state().tarnId, QString());
        QCOMPARE(page->state().model, QStringLiteral("VIREL-ENC"));

        // The clock write only logs, whatever the reply.
        f.device->script("POST", "/admin.htm", FakeHttpReply::text(500, "no"));
        const int shown = int(messages.size());
        DebugLogCapture log;
        tap(page, QStringLiteral("set time"));
        QVERIFY(f.device->waitForPath("/admin.htm"));
        QTRY_VERIFY(log.contains(QStringLiteral("getDeviceAdminSetTime 500")));
        QTest::qWait(200);
        QCOMPARE(messages.mid(shown).filter(QStringLiteral("fail")), QStringList());
    }

    void stepThreeWaitsForTheRefreshedStatus()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        v3_page_test::stepThreeWaitsForTheRefreshedStatus(page, *f.device, QStringLiteral(">>>Trạng Thái"));
    }

    // An io port's tap switches it; an empty port list draws nothing.
    void ioControl()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        QTRY_VERIFY(gui_find::item(page, QStringLiteral("OFF")));
        tap(page, QStringLiteral("OFF"));
        QVERIFY(f.device->waitForPath("/io-ct.json"));
        QCOMPARE(f.device->requestsTo("/io-ct.json").first().query, QByteArray("addr=1&cmd=1"));
        QTRY_VERIFY(!gui_find::item(page, QStringLiteral("OFF")));
    }

    void ioSwitchPressedByAssistiveTool()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        v3_page_test::pressesIoSwitchAsAssistiveTool(
            page, *f.device, QStringLiteral("IO1"), "addr=1&cmd=1", QStringLiteral("ON"));
    }

    // "play" has the page's player fetch the listener form of the streamback URL (no user part,
    // no password); "virtualization" hands ffplay that URL escaped.
    void streambackBoxPlaysTheListenerUrl()
    {
        // The stream's server: it records the player's request and keeps it waiting.
        FakeHttpServer stream;
        QVERIFY(stream.listen());
        stream.route("GET", "/enc30001", FakeHttpReply::stalled());
        const quint16 port = quint16(QUrl(stream.baseUrl()).port());
        f.storeSetting([port](AppSetting& s) {
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:%1/enc30001").arg(port);
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
        });
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile script(bin.filePath(QStringLiteral("ffplay")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\n").arg(bin.path()).toUtf8());
        script.close();
        QFile::setPermissions(script.fileName(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);

        EncV3Page* page = open();
        QVERIFY(page);
        QTest::qWait(400);
        tap(page, QStringLiteral("play"));
        QTRY_VERIFY_WITH_TIMEOUT(!stream.requests().isEmpty(), 10000);
        const FakeHttpRequest fetched = stream.requests().first();
        QCOMPARE(fetched.path, QByteArray("/enc30001"));
        QVERIFY(fetched.header("Authorization").isNull());
        for (const auto& [name, value] : fetched.headers)
            QVERIFY(!value.contains("src-pw"));
        tap(page, QStringLiteral("stop"));

        DebugLogCapture log;
        tap(page, QStringLiteral("virtualization"));
        QTRY_VERIFY(log.anyStartsWith(QStringLiteral("runProcessCli ")));
        qputenv("PATH", path);
        QFile args(bin.filePath(QStringLiteral("args")));
        QTRY_VERIFY(args.exists());
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QString sent = QString::fromUtf8(args.readAll());
        QVERIFY2(sent.contains(QStringLiteral("amovie='http\\:\\/\\/127.0.0.1\\:%1\\/enc30001'").arg(port)),
            qPrintable(sent));
        QVERIFY(!sent.contains(QStringLiteral("src-pw")));
        QVERIFY(!log.anyContains(QStringLiteral("src-pw")));
    }

    // Bad identity replies keep the panel on its last record and the window working.
    void badIdentityRepliesKeepTheLastRecord_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("malformed") << 0;
        QTest::newRow("streaming key missing") << 1;
        QTest::newRow("wrong kind") << 2;
        QTest::newRow("stalled") << 3;
    }
    void badIdentityRepliesKeepTheLastRecord()
    {
        QFETCH(int, fault);
        EncV3Page* page = openRead();
        QVERIFY(page);
        QTRY_VERIFY(shows(page, QStringLiteral("ENC30001")));
        const FakeHttpReply replies[] = {
            FakeHttpReply::json(200, "{\"tarnId\":"),
            FakeHttpReply::json(200, FakeV3Device::sampleInfo()),
            FakeHttpReply::json(200, encoderInfo([](OrderedJson& j) { j["streamingPort"] = "8000"; })),
            FakeHttpReply::stalled(),
        };
        f.device->script("GET", "/index.json", replies[fault]);
        refreshOf(page, QStringLiteral(">>>Thông tin"))->click();
        QVERIFY(f.device->waitForPath("/index.json", 2));
        QTest::qWait(500);
        QVERIFY(shows(page, QStringLiteral("ENC30001")));
        QVERIFY(shows(page, QStringLiteral("http://stream.invalid:8000/enc30001")));
        // The window still answers.
        tap(page, QStringLiteral("psim"));
        QVERIFY(f.device->waitForPath("/settings.htm"));
    }
};

QTEST_MAIN(TestEncV3Page)
#include "test_enc_v3_page.moc"
