/*
 * Drives a BlocTarnV2 against a fake HTTP device and, for the commands, an MQTT broker. A test
 * attaches collectors to the bloc's streams, scripts or replaces device replies, starts
 * operations, then polls until the expected records, texts and log lines have come in. Replies
 * arrive through the event loop, so collectors and log captures must exist before the operation
 * they watch. Where nothing should happen, a short fixed wait gives an unwanted result time to
 * show up.
 */
#include "bloc/bloc_tarn_v2.h"
#include "fakes/held_reply_worker.h"
#include "fakes/json_payloads.h"
#include "fakes/mosquitto_fixture.h"
#include "platform/debug_log.h"
#include "platform/mqtt_client.h"
#include "unit/v3/v3_bloc_fixture.h"
#include "utils/global_variable.h"

#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Records what a stream pushes, in order, from construction on. The listener captures this, so the
// object must stay where it was built; its QObject member rules out copying.
template <class T> struct Collect {
    QObject context;
    QList<T> values;
    explicit Collect(Stream<T>& stream)
    {
        stream.listen(&context, [this](const T& value) { values.append(value); });
    }
};

using Operation = std::function<void(BlocTarnV2&)>;

using json_payloads::padded;

// Builds the expected log text for a body over the limit: its first 65536 bytes, then a note with
// the full size, such as " [cut to 64 KiB of 65537 bytes]". The body must hold at least 64 KiB,
// because first() may not ask for more bytes than there are.
QString cutTo64KiB(const QByteArray& body)
{
    return QString::fromUtf8(body.first(64 * 1024))
        + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(body.size());
}

// Gives an empty body when no request reached the path, so a caller's comparison fails with a
// readable difference instead of last() being called on an empty list.
QByteArray lastBody(FakeV3Device& device, const QByteArray& path)
{
    const QList<FakeHttpRequest> sent = device.requestsTo(path);
    return sent.isEmpty() ? QByteArray() : sent.last().body;
}

} // namespace

// Lets QVariant hold these types, which the test table columns and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FakeHttpReply)

class TestBlocTarnV2 : public QObject {
    Q_OBJECT
    std::unique_ptr<V3BlocFixture> f;
    // Declared after the fixture, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<BlocTarnV2> bloc;

private slots:
    // Runs before each test function and each data row, so scripted replies and bloc state do not
    // carry over. The device gets its V2 samples before the bloc exists.
    void init()
    {
        f = std::make_unique<V3BlocFixture>();
        f->device.useV2Samples();
        bloc = std::make_unique<BlocTarnV2>();
    }

    // Takes things down in reverse order: the bloc goes while the fixture it was created under is
    // still there.
    void cleanup()
    {
        bloc.reset();
        f.reset();
    }

    void constructionStartsNothing()
    {
        DebugLogCapture log;
        BlocTarnV2 another;
        QCOMPARE(log.lines(), QStringList { QStringLiteral("Run BlocTarnV2") });
        // A missing request cannot be polled for, so the event loop runs for 100 ms to let an
        // unwanted one arrive.
        QTest::qWait(100);
        QVERIFY(f->device.server().requests().isEmpty());
    }

    // Every read's records, with its log line and the Basic credential.
    void readsPushRecords()
    {
        DebugLogCapture log;
        Collect<DeviceInfo> info(bloc->streamDeviceInfo());
        Collect<DeviceAbout> about(bloc->streamDeviceAbout());
        Collect<DeviceClassD> classD(bloc->streamDeviceClassD());
        Collect<DeviceStatus> status(bloc->streamDeviceStatus());
        Collect<DeviceGsm> gsm(bloc->streamDeviceGsm());
        Collect<qint64> mid(bloc->streamMidPlaying());
        // The six reads are started without waiting in between. Their replies may come in any
        // order, which is why each stream is polled on its own below.
        bloc->getDeviceInfo();
        bloc->getDeviceAbout();
        bloc->getDeviceClassD();
        bloc->getDeviceStatus();
        bloc->getGsm();
        bloc->getPlayer();
        QTRY_COMPARE(mid.values, QList<qint64> { 22222 });
        QTRY_COMPARE(info.values.size(), 1);
        QTRY_COMPARE(gsm.values.size(), 1);
        QTRY_COMPARE(about.values.size(), 1);
        QTRY_COMPARE(classD.values.size(), 1);
        QTRY_COMPARE(status.values.size(), 1);
        QCOMPARE(info.values[0].vCode, 654321);
        QCOMPARE(about.values[0].systemInfo.ip, QStringLiteral("127.0.0.2"));
        QCOMPARE(classD.values[0].info, QStringLiteral("amp ok"));
        QVERIFY(log.contains(QStringLiteral("getDeviceInfo 200")));
        QVERIFY(log.contains(QStringLiteral("getDeviceStatus 200")));
        QVERIFY(log.contains(QStringLiteral("getDeviceClassD 200")));
        // The about and player lines carry the reply body, unlike the three status-only lines
        // checked above.
        QVERIFY(log.contains(
            QStringLiteral("getDeviceAbout ") + QString::fromUtf8(FakeV3Device::sampleV2About())));
        QVERIFY(log.contains(
            QStringLiteral("getPlayer 200 - ") + QString::fromUtf8(FakeV3Device::sampleV2Player())));
        // Pins the exact query string, including the order of its parameters.
        QCOMPARE(f->device.requestsTo("/player.json").first().query, QByteArray("mid=1&chunk=1&ts=1"));
        QVERIFY(f->device.requestsTo("/index.json").first().header("Authorization").startsWith("Basic "));
    }

    // Each row names the read, the path whose reply is replaced, that reply and the text expected
    // from it. The texts differ between the reads: a refused info read shows the status, status,
    // classD and player show the reply body, and about, gsm and io show a fixed text.
    void readFailures_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<FakeHttpReply>("reply");
        QTest::addColumn<QString>("message"); // the exact text, or a prefix ending in a blank
        const Operation info = [](BlocTarnV2& b) { b.getDeviceInfo(); };
        const Operation status = [](BlocTarnV2& b) { b.getDeviceStatus(); };
        const Operation about = [](BlocTarnV2& b) { b.getDeviceAbout(); };
        const Operation gsm = [](BlocTarnV2& b) { b.getGsm(); };
        const Operation classD = [](BlocTarnV2& b) { b.getDeviceClassD(); };
        const Operation player = [](BlocTarnV2& b) { b.getPlayer(); };
        const Operation ioct = [](BlocTarnV2& b) { b.getIoct(); };
        QTest::newRow("info 401") << info << QByteArray("/index.json") << FakeHttpReply::text(401, "no")
                                  << QStringLiteral("get info error 401");
        // The status is 200 but the JSON breaks off after the colon, so the failure comes from
        // parsing and the text ends in the parser's reason.
        QTest::newRow("info malformed")
            << info << QByteArray("/index.json") << FakeHttpReply::json(200, "{\"tarnId\":")
            << QStringLiteral("get info error ");
        QTest::newRow("info refused") << info << QByteArray("/index.json") << FakeHttpReply::closed()
                                      << QStringLiteral("get info error ");
        QTest::newRow("status 500") << status << QByteArray("/status.json")
                                    << FakeHttpReply::text(500, "boom")
                                    << QStringLiteral("get status error boom");
        QTest::newRow("about 500") << about << QByteArray("/about.json") << FakeHttpReply::text(500, "boom")
                                   << QStringLiteral("lỗi lấy thông tin about");
        // Unlike the 500 row above, this text ends in a blank, so a reason has to follow it.
        QTest::newRow("about closed") << about << QByteArray("/about.json") << FakeHttpReply::closed()
                                      << QStringLiteral("lỗi lấy thông tin about ");
        QTest::newRow("gsm 500") << gsm << QByteArray("/gsm.json") << FakeHttpReply::text(500, "boom")
                                 << QStringLiteral("lỗi lấy thông tin gsm");
        QTest::newRow("gsm closed") << gsm << QByteArray("/gsm.json") << FakeHttpReply::closed()
                                    << QStringLiteral("lỗi lấy thông tin gsm ");
        QTest::newRow("classD 503") << classD << QByteArray("/classd.json")
                                    << FakeHttpReply::text(503, "busy")
                                    << QStringLiteral("get classD error busy");
        QTest::newRow("player 500") << player << QByteArray("/player.json")
                                    << FakeHttpReply::text(500, "busy")
                                    << QStringLiteral("get player error busy");
        QTest::newRow("player malformed")
            << player << QByteArray("/player.json") << FakeHttpReply::json(200, "[")
            << QStringLiteral("get player error ");
        QTest::newRow("io 500") << ioct << QByteArray("/io.json") << FakeHttpReply::text(500, "x")
                                << QStringLiteral("lỗi lấy thông tin ioct");
        // Read off the window thread, with the same texts.
        const QByteArray longNotJson = padded(FakeV3Device::sampleV2Player(), 100000).chopped(1);
        QTest::newRow("player malformed, over 64 KiB")
            << player << QByteArray("/player.json") << FakeHttpReply::json(200, longNotJson)
            << QStringLiteral("get player error invalid JSON at byte 100000");
        QTest::newRow("info malformed, over 64 KiB")
            << info << QByteArray("/index.json") << FakeHttpReply::json(200, longNotJson)
            << QStringLiteral("get info error invalid JSON at byte 100000");
        QTest::newRow("io malformed, over 64 KiB")
            << ioct << QByteArray("/io.json") << FakeHttpReply::json(200, longNotJson)
            << QStringLiteral("lỗi lấy thông tin ioct invalid JSON at byte 100000");
    }

    // A failed read shows its text once and pushes no record; a failed player read gives 0.
    void readFailures()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, path);
        QFETCH(FakeHttpReply, reply);
        QFETCH(QString, message);
        f->device.script("GET", path, reply);
        Collect<QString> messages(bloc->streamMessage());
        Collect<DeviceInfo> info(bloc->streamDeviceInfo());
        Collect<qint64> mid(bloc->streamMidPlaying());
        operation(*bloc);
        QTRY_COMPARE(messages.values.size(), 1);
        // A trailing blank marks a prefix. The size check makes sure a reason really follows,
        // since the bare prefix would pass startsWith().
        if (message.endsWith(QLatin1Char(' ')))
            QVERIFY2(messages.values[0].startsWith(message) && messages.values[0].size() > message.size(),
                qPrintable(messages.values[0]));
        else
            QCOMPARE(messages.values[0], message);
        if (path == "/player.json")
            QTRY_COMPARE(mid.values, QList<qint64> { 0 });
        // The first message has already arrived; this wait leaves time for a second one or a late
        // record, which the two checks below would catch.
        QTest::qWait(50);
        QVERIFY(info.values.isEmpty());
        QCOMPARE(messages.values.size(), 1);
    }

    // A reply of the wrong kind is logged and dropped: no text, no record; the player gives 0.
    void wrongKind()
    {
        // The JSON stays well formed; one number merely turns into the string "1". That separates
        // a wrong kind from the parse failures above, which do show a text.
        f->device.setResource(
            "/index.json", QByteArray(FakeV3Device::sampleV2Info({}, 0)).replace("654321", "\"1\""));
        f->device.setResource("/player.json", "{\"playing\":5}");
        DebugLogCapture log;
        Collect<QString> messages(bloc->streamMessage());
        Collect<DeviceInfo> info(bloc->streamDeviceInfo());
        Collect<qint64> mid(bloc->streamMidPlaying());
        bloc->getDeviceInfo();
        bloc->getPlayer();
        // The player's 0 and the log line naming the field show that both replies were handled
        // before the streams are checked for silence.
        QTRY_COMPARE(mid.values, QList<qint64> { 0 });
        QTRY_VERIFY(log.anyContains(QStringLiteral("vCode")));
        QTest::qWait(50);
        QVERIFY(messages.values.isEmpty());
        QVERIFY(info.values.isEmpty());
    }

    // The id is the run of digits after "ID=(", ended by a comma or by the end of the text:
    // "ID=(22222,prio=1,x" gives 22222 and "ID=(345" gives 345. An empty or absent value gives 0
    // silently, while letters give 0 and one log line.
    void mediaId_data()
    {
        QTest::addColumn<QByteArray>("player");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("logLines");
        QTest::newRow("emergency") << QByteArray("{\"playing\":\"ID=(22222,prio=1,x\"}") << qint64(22222)
                                   << 0;
        QTest::newRow("fm") << QByteArray("{\"playing\":\"ID=(11111,\"}") << qint64(11111) << 0;
        QTest::newRow("other") << QByteArray("{\"playing\":\"ID=(345\"}") << qint64(345) << 0;
        QTest::newRow("empty") << QByteArray("{\"playing\":\"\"}") << qint64(0) << 0;
        QTest::newRow("none") << QByteArray("{}") << qint64(0) << 0;
        QTest::newRow("letters") << QByteArray("{\"playing\":\"ID=(ab\"}") << qint64(0) << 1;
    }

    void mediaId()
    {
        QFETCH(QByteArray, player);
        QFETCH(qint64, id);
        QFETCH(int, logLines);
        DebugLogCapture log;
        // The static helper is called directly on a decoded record, so no request to the device is
        // involved.
        QCOMPARE(BlocTarnV2::mediaId(DevicePlayer::fromJson(decodeJsonObject(player))), id);
        QCOMPARE(log.lines().size(), logLines);
    }

    // The 15 fields to the device address itself, "slIot" before "slClassD", with both texts.
    void changeDeviceInfo()
    {
        DebugLogCapture log;
        Collect<QString> messages(bloc->streamMessage());
        DeviceInfo info
            = DeviceInfo::fromJson(decodeJsonObject(FakeV3Device::sampleV2Info(QStringLiteral("b"), 1883)));
        // Two fields are changed from the sample so the form must carry the caller's values: they
        // show up as slTxType=0 and slSim=1.
        info.txtype = 0;
        info.sim = 1;
        bloc->changeDeviceInfo(info);
        QVERIFY(f->device.waitForPath("/"));
        // The whole body is compared, so field names, order and separators are all fixed here.
        QCOMPARE(lastBody(f->device, "/"),
            QByteArray(
                "txtLanIp=127.0.0.2&txtLanSubnet=255.255.255.0&txtLanGateway=127.0.0.1&slMqttSecurity=0"
                "&txtMqttServer=b&txtMqttPort=1883&slTxType=0&slSim=1&slMobileMode=4&slIot=1&slClassD=1"
                "&slActivate=1&txtVolume=70&txtFmVolume=60&slFmMode=0"));
        QCOMPARE(f->device.requestsTo("/").last().method, QByteArray("POST"));
        QTRY_COMPARE(messages.values,
            QStringList { QStringLiteral("thay đổi cài đặt thành công, đang khởi động lại ...") });
        QVERIFY(log.contains(QString::fromUtf8(encodeJson(info.toJson()))));
        QVERIFY(log.anyStartsWith(QStringLiteral("changeDeviceInfo {txtLanIp: 127.0.0.2, ")));
        QVERIFY(log.contains(QStringLiteral("changeDeviceInfo 200")));

        // The same write is repeated with a refusal and then a dropped connection. The counts of 2
        // and 3 show that each attempt adds exactly one text.
        f->device.script("POST", "/", FakeHttpReply::text(500, "nope"));
        bloc->changeDeviceInfo(info);
        QTRY_COMPARE(messages.values.size(), 2);
        // Here the reply body comes first and the status after it, unlike the writes in
        // otherWrites(), which show a prefix and the status.
        QCOMPARE(messages.values[1], QStringLiteral("nope - 500"));
        f->device.script("POST", "/", FakeHttpReply::closed());
        bloc->changeDeviceInfo(info);
        QTRY_COMPARE(messages.values.size(), 3);
        QVERIFY(!messages.values[2].isEmpty());
        QVERIFY(log.contains(messages.values[2])); // the reason alone, also in the log
    }

    // Each row describes one write: the call, its path, the start of its form, the log line on
    // success and the prefix of its failure text.
    void otherWrites_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body"); // a prefix of the form
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("failure");
        QTest::newRow("stop show") << Operation([](BlocTarnV2& b) { b.stopShow(22222); })
                                   << QByteArray("/media.htm") << QByteArray("slMid=22222&txtMdCmd=4")
                                   << QStringLiteral("stopShow {slMid: 22222, txtMdCmd: 4} 200")
                                   << QStringLiteral("stop show error ");
        // The expected form stops at "txtRtc=", so the time value sent after it is not compared.
        // The log line starts with "get" although the method's name starts with "set"; the test
        // expects that spelling.
        QTest::newRow("set time") << Operation([](BlocTarnV2& b) { b.setDeviceAdminSetTime(); })
                                  << QByteArray("/admin.htm")
                                  << QByteArray("txtPassOld=&txtPassNew=&txtPassNewCfn=&txtCmd=3&txtRtc=")
                                  << QStringLiteral("getDeviceAdminSetTime 200")
                                  << QStringLiteral("setTime error ");
        // The argument 1 appears as cfgMonitorCh=1 at the start of the form; the fields after
        // cfgSzdLeft are not compared.
        QTest::newRow("class-D") << Operation([](BlocTarnV2& b) { b.classDCfgMonitorChannel(1); })
                                 << QByteArray("/classd.htm") << QByteArray("cfgMonitorCh=1&cfgSzdLeft=0&")
                                 << QStringLiteral("classd 200") << QStringLiteral("change classD error ");
    }

    // Each write's form and log line; a refused write shows prefix + status, a failed one
    // prefix + the reason.
    void otherWrites()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        QFETCH(QString, failure);
        DebugLogCapture log;
        Collect<QString> messages(bloc->streamMessage());
        // The first run meets the device's normal reply; the two later runs meet a scripted 500
        // and a closed connection.
        operation(*bloc);
        QVERIFY(f->device.waitForPath(path));
        QVERIFY2(lastBody(f->device, path).startsWith(body), lastBody(f->device, path).constData());
        QTRY_VERIFY(log.contains(logLine));
        f->device.script("POST", path, FakeHttpReply::text(500, "x"));
        operation(*bloc);
        // Comparing the whole list also shows that the successful run before it produced no text.
        QTRY_COMPARE(messages.values, QStringList { failure + QStringLiteral("500") });
        f->device.script("POST", path, FakeHttpReply::closed());
        operation(*bloc);
        QTRY_COMPARE(messages.values.size(), 2);
        // The reason's wording is left open, but there must be one: the text has to be longer than
        // its prefix.
        QVERIFY(messages.values[1].startsWith(failure) && messages.values[1].size() > failure.size());
    }

    // A 200 replaces the port list, an empty one included; a failure keeps it; a switch reply
    // for an unknown port pushes the list unchanged.
    void ioPorts()
    {
        Collect<QList<Port>> ports(bloc->streamIoct());
        bloc->getIoct();
        QTRY_COMPARE(ports.values.size(), 1);
        QVERIFY(!ports.values[0].isEmpty());
        f->device.script("GET", "/io.json", FakeHttpReply::text(500, "x"));
        bloc->getIoct();
        // A failed read pushes no list, so there is nothing to poll for; the count is checked
        // again after a fixed wait.
        QTest::qWait(100);
        QCOMPARE(ports.values.size(), 1);
        // The list held by the bloc is compared too, since a failure could clear it without
        // pushing anything.
        QCOMPARE(bloc->ports(), ports.values[0]);
        // Switching a port is a GET as well, and its reply names the port by address. No port in
        // the list has address 77, so the push repeats the list as it was.
        f->device.script("GET", "/io-ct.json", FakeHttpReply::json(200, "{\"addr\":77,\"value\":1}"));
        bloc->ioctControl(77, 1);
        QTRY_COMPARE(ports.values.size(), 2);
        QCOMPARE(ports.values[1], ports.values[0]);
        // An empty list in a 200 is a valid answer and must replace the old ports, unlike the 500
        // above.
        f->device.script("GET", "/io.json", FakeHttpReply::json(200, "{\"devices\":[],\"schedules\":[]}"));
        bloc->getIoct();
        QTRY_COMPARE(ports.values.size(), 3);
        QVERIFY(ports.values[2].isEmpty());
    }

    // A body over 64 KiB is logged cut, with its size, and read as a small one is; one of
    // exactly 64 KiB is logged whole.
    void largeRepliesAreLoggedCutAndRead()
    {
        DebugLogCapture log;
        Collect<qint64> mid(bloc->streamMidPlaying());
        Collect<DeviceAbout> about(bloc->streamDeviceAbout());
        Collect<QList<Port>> ports(bloc->streamIoct());
        // Exactly 65536 bytes is the largest body logged whole; the next case, one byte longer, is
        // the smallest one that is cut.
        const QByteArray whole = padded(FakeV3Device::sampleV2Player(), 64 * 1024);
        f->device.setResource("/player.json", whole);
        bloc->getPlayer();
        QTRY_COMPARE(mid.values, QList<qint64> { 22222 });
        QVERIFY(log.contains(QStringLiteral("getPlayer 200 - ") + QString::fromUtf8(whole)));

        const QByteArray cut = padded(FakeV3Device::sampleV2Player(), 64 * 1024 + 1);
        f->device.setResource("/player.json", cut);
        bloc->getPlayer();
        // The same id is pushed a second time, so the stream does not drop repeated values and the
        // list grows to two.
        QTRY_COMPARE(mid.values, QList<qint64>({ 22222, 22222 }));
        QVERIFY(log.contains(QStringLiteral("getPlayer 200 - ") + cutTo64KiB(cut)));

        // 3 << 20 is 3145728 bytes, the size the cut log line must state. The address is still
        // read correctly, so the cut affects the log and not the parsing.
        const QByteArray longAbout = padded(FakeV3Device::sampleV2About(), 3 << 20);
        f->device.setResource("/about.json", longAbout);
        bloc->getDeviceAbout();
        QTRY_COMPARE(about.values.size(), 1);
        QCOMPARE(about.values[0].systemInfo.ip, QStringLiteral("127.0.0.2"));
        QVERIFY(log.contains(QStringLiteral("getDeviceAbout ") + cutTo64KiB(longAbout)));

        // Checks a large body for the port list too: both ports must come through, with the second
        // one's name intact.
        f->device.setResource("/io.json", padded(FakeV3Device::sampleIo(), 200000));
        bloc->getIoct();
        QTRY_COMPARE(ports.values.size(), 1);
        QCOMPARE(ports.values[0].size(), 2);
        QCOMPARE(ports.values[0][1].name, QStringLiteral("IO2"));
    }

    // The replies keep the order they arrived in, whatever their status or failure: one that
    // arrives while a large one is being read comes after it, so the last to arrive is what stays
    // (0 for a player that could not be read), and its text shows after the large one's record.
    void aLargeReplyIsNotOvertaken_data()
    {
        // The second column is the id pushed for the later reply: 22222 if it can be read, 0 if it
        // was refused or the connection closed.
        QTest::addColumn<FakeHttpReply>("second");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("message"); // the second's text (its start); empty: none
        QTest::newRow("200") << FakeHttpReply::json(200, FakeV3Device::sampleV2Player()) << qint64(22222)
                             << QString();
        QTest::newRow("500 with its body")
            << FakeHttpReply::text(500, "busy") << qint64(0) << QStringLiteral("get player error busy");
        // The body is also over 64 KiB, yet the message must carry all 200000 characters; the cut
        // applies to the log line alone.
        QTest::newRow("500 with a large body")
            << FakeHttpReply::text(500, QByteArray(200000, 'b')) << qint64(0)
            << QStringLiteral("get player error ") + QString(200000, u'b');
        QTest::newRow("closed without an answer")
            << FakeHttpReply::closed() << qint64(0) << QStringLiteral("get player error ");
    }
    // Holds back the reading of a large first reply, lets a second one arrive meanwhile, and
    // checks that nothing is pushed until the first is done. Without that ordering the second
    // result would come first and the older reply would end up as the final state.
    void aLargeReplyIsNotOvertaken()
    {
        QFETCH(FakeHttpReply, second);
        QFETCH(qint64, last);
        QFETCH(QString, message);
        DebugLogCapture log;
        Collect<qint64> mid(bloc->streamMidPlaying());
        Collect<QString> messages(bloc->streamMessage());
        // Keeps large replies from being read until release(), so the overlap does not depend on
        // timing. It has to be in place before the first request.
        HeldReplyWorker held;
        // The first reply gets the id 11111 so the two results can be told apart; the second uses
        // 22222 or fails.
        f->device.setResource("/player.json",
            padded(QByteArray(FakeV3Device::sampleV2Player()).replace("22222", "11111"), 200000));
        bloc->getPlayer();
        // The log line is written on arrival, before the body is read. Waiting for it makes sure
        // the large reply came first.
        QTRY_COMPARE(log.lines().filter(QStringLiteral("getPlayer 200 - ")).size(), 1);
        f->device.script("GET", "/player.json", second);
        bloc->getPlayer();
        // Waits for the second request to reach the device. For a closed connection this is the
        // one sign to wait for, since no log line follows.
        QVERIFY(f->device.waitForPath("/player.json", 2));
        // A reply's line is written as it arrives; a closed connection writes none.
        if (!second.close)
            QTRY_COMPARE(log.lines().filter(QStringLiteral("getPlayer ")).size(), 2);
        QTest::qWait(100);
        QVERIFY(mid.values.isEmpty());
        QVERIFY(messages.values.isEmpty());
        held.release();
        // Both values in this order show that the large reply was delivered first and the later
        // one had the last word.
        QTRY_COMPARE(mid.values, QList<qint64>({ 11111, last }));
        QCOMPARE(messages.values.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(messages.values[0].startsWith(message), qPrintable(messages.values[0].left(100)));
    }

    // A bloc that goes while its large replies are being read: they touch nothing.
    void blocGoneWhileALargeReplyIsRead()
    {
        DebugLogCapture log;
        HeldReplyWorker held;
        // The two bodies are of the wrong kind and malformed: one has a number where text belongs,
        // the other a stray byte after its JSON. Results handled after the bloc is gone would thus
        // have something to report.
        f->device.setResource("/player.json", padded("{\"playing\":5}", 200000));
        f->device.setResource("/about.json", padded(FakeV3Device::sampleV2About(), 200000) + "x");
        bloc->getPlayer();
        bloc->getDeviceAbout();
        // Both replies must have arrived before the bloc goes, or the test would cover cancelled
        // requests instead of bodies still being read.
        QTRY_COMPARE(log.lines().filter(QStringLiteral("getPlayer 200 - ")).size(), 1);
        QTRY_COMPARE(log.lines().filter(QStringLiteral("getDeviceAbout ")).size(), 1);
        bloc->dispose();
        bloc.reset();
        // Drops the arrival lines, so whatever the log holds at the end was written after the bloc
        // was destroyed.
        log.clear();
        held.release();
        QTest::qWait(300);
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    // After dispose nothing more reaches the message stream.
    void lateRepliesAfterDispose()
    {
        // The lambda is called on the spot to set a delay on the reply. The 500 comes after 200
        // ms, well after dispose(), and would otherwise show a text; the 400 ms wait below
        // outlasts it.
        f->device.script("GET", "/gsm.json", [] {
            FakeHttpReply r = FakeHttpReply::text(500, "x");
            r.delayMs = 200;
            return r;
        }());
        Collect<QString> messages(bloc->streamMessage());
        bloc->getGsm();
        bloc->dispose();
        QTest::qWait(400);
        QVERIFY(messages.values.isEmpty());
    }

    // The four commands on the device's topic, byte for byte; the broker down: the commands
    // throw; an id that is not digits publishes nothing.
    void mqttCommands()
    {
        MosquittoFixture broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        // A second client watches the broker, so the checks see what was really published and not
        // just what the bloc returned.
        MqttClient subscriber(QStringLiteral("127.0.0.1"), broker.anonymousPort(), QStringLiteral("watcher"));
        QList<MqttMessage> received;
        connect(&subscriber, &MqttClient::messageReceived, this,
            [&received](const MqttMessage& m) { received << m; });
        bool subscribed = false;
        connect(&subscriber, &MqttClient::subscribed, this, [&subscribed] { subscribed = true; });
        (void)subscriber.connectToBroker();
        QTRY_VERIFY(subscriber.isConnected());
        // The wildcard covers the topics of all device ids, so a command sent to the wrong id
        // would be received and fail the topic check.
        subscriber.subscribe(QStringLiteral("h2/d/#"), 1);
        // The subscription must be confirmed before anything is published, because the broker does
        // not pass earlier, unretained messages to a new subscriber.
        QTRY_VERIFY(subscribed);

        // The bloc has not connected yet, so the command throws instead of returning false, which
        // is kept for an id that is not digits.
        QVERIFY_THROWS_EXCEPTION(
            MqttNotConnectedError, bloc->deleteAll(QStringLiteral("1234"), QStringLiteral("u"), 60));
        DebugLogCapture log;
        Collect<int> states(bloc->streamMqttStatus());
        // connectMqtt() takes no arguments and reads host and port from these globals, so they
        // must be set before the call.
        GlobalVariable::mqttBrokerHost = QStringLiteral("127.0.0.1");
        GlobalVariable::mqttBrokerPort = broker.anonymousPort();
        bloc->connectMqtt();
        QTRY_COMPARE(states.values, QList<int> { 1 });
        QVERIFY(log.contains(
            QStringLiteral("connectMqtt 127.0.0.1 - ") + QString::number(broker.anonymousPort())));

        QVERIFY(bloc->deleteAll(QStringLiteral("1234"), QStringLiteral("http://s/m"), 60));
        QVERIFY(bloc->streamBack(QStringLiteral("http://s/m"), 30, QStringLiteral("1234"), 0));
        QVERIFY(bloc->playShowFM(120, QStringLiteral("1234"), 88.3));
        QVERIFY(bloc->playShowEmergency(QStringLiteral("1234"), QStringLiteral("http://f/a.mp3"), 7, 9));
        QVERIFY(!bloc->playShowEmergency(QStringLiteral("12a"), QStringLiteral("http://f/a.mp3"), 7, 9));
        QVERIFY(!bloc->deleteAll(QStringLiteral("12a"), QStringLiteral("u"), 60));
        // Four accepted calls give five messages because deleteAll publishes two; the two calls
        // with "12a" add none. The indexes below rely on messages arriving in the order they were
        // sent.
        QTRY_COMPARE(received.size(), 5);
        for (const MqttMessage& m : received)
            QCOMPARE(m.topic, QStringLiteral("h2/d/1234"));
        // deleteAll sends opcode 28 first and then opcode 29 with the stream address and its
        // timeout of 60. The blanks after the commas in the first payload are part of the expected
        // bytes.
        QCOMPARE(received[0].payload, QByteArray("{\"id\":1234, \"opcode\":28, \"data\":0}"));
        QCOMPARE(received[1].payload,
            QByteArray("{\"id\":1234,\"opcode\":29,\"data\":{\"stream_url\":\"http://s/"
                       "m\",\"cmd\":2,\"timeout\":60}}"));
        QCOMPARE(received[2].payload,
            QByteArray("{\"id\":1234,\"opcode\":29,\"data\":{\"stream_url\":\"http://s/"
                       "m\",\"cmd\":0,\"timeout\":30}}"));
        // The frequency is sent as a whole number, a thousand times the argument: 88.3 becomes
        // 88300.
        QVERIFY(received[3].payload.contains("\"opcode\":74,")
            && received[3].payload.contains("\"frequency\":88300,"));
        QVERIFY(received[4].payload.contains("\"opcode\":67,"));
        QVERIFY(log.contains(QStringLiteral("playShowEmergency ") + QString::fromUtf8(received[4].payload)));
        // One line for two calls: the call refused for its id logs nothing under this name.
        QCOMPARE(log.lines().filter(QStringLiteral("playShowEmergency ")).size(), 1);

        bloc->disconnectMqtt();
        // The status list already holds the 1 from connecting, so last() has a value to read while
        // the 0 is awaited.
        QTRY_COMPARE(states.values.last(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBlocTarnV2)
#include "test_bloc_tarn_v2.moc"
