// What the encoder v3 page sends through the IoT platform: step 2's test shows and streamback
// switch with the show version, the refusals, the key held for the device shown, and a bulletin
// of the dialog. The fake platform accepts the sample identity's first channel.

#include "enc_v3_page_fixture.h"
#include "fakes/bulletin_steps.h"
#include "fakes/fake_iot_platform.h"
#include "platform/debug_log.h"
#include "widgets/buttons.h"
#include "widgets/dialog_overlay.h"

#include <QDateTime>
#include <QToolButton>

using namespace v3_page_test;
using namespace enc_v3_page_test;

namespace {

const QString kDevice = QStringLiteral("ENC30001");
// The end of every streamback stop's envelope.
const QByteArray kStop = "\"vs\":\"{\\\"stream_url\\\":\\\"\\\",\\\"cmd\\\":2,\\\"timeout\\\":600}\"}]";

// A step-2 tile by its caption (the streaming box has an "FM" radio too).
void tapTile(QWidget* page, const QString& caption)
{
    auto* tile = gui_find::named<ButtonStepInner>(page, caption);
    QVERIFY(tile);
    page->findChild<QScrollArea*>()->ensureWidgetVisible(tile);
    tile->click();
}

qint64 integer(const OrderedJson& json, const char* key)
{
    return json.at(key).get<qint64>();
}

// The bulletin inside a code-16 command's ShowInfo, as the text the device decodes.
QString showBulletin(const FakeHttpRequest& message)
{
    const OrderedJson show = FakeIotPlatform::payload(message).at(0);
    return QString::fromUtf8(
        QByteArray::fromBase64(QByteArray::fromStdString(show.at("show_info").get<std::string>())));
}

qint64 localSecondOfDay(qint64 unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds).time().msecsSinceStartOfDay() / 1000;
}

} // namespace

class TestEncV3Commands : public QObject {
    Q_OBJECT
    EncV3Fixture f;
    std::unique_ptr<FakeIotPlatform> platform;

    EncV3Page* open() { return f.openPage(); }
    EncV3Page* openRead() { return f.openRead(); }
    QString lastMessage() const { return f.lastMessage(); }
    int successes() const { return int(f.messages.count(QStringLiteral("success"))); }
    // The platform's messages of one code, in arrival order.
    QList<FakeHttpRequest> withCode(const char* code) const
    {
        QList<FakeHttpRequest> found;
        for (const FakeHttpRequest& m : platform->messages())
            if (FakeIotPlatform::command(m).at("n").get<std::string>()
                == kDevice.toStdString() + ":d:" + code)
                found << m;
        return found;
    }

private slots:
    void init()
    {
        platform = std::make_unique<FakeIotPlatform>();
        platform->acceptMessages(QStringLiteral("chan-1"));
        QVERIFY(f.start([](AppSetting& s) {
            s.file_server_path = QStringLiteral("http://127.0.0.1/test.mp3");
            s.file_crc = 7;
            s.file_size = 9;
            s.file_duration = 29;
            s.fm_freq = 88.3;
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/enc30001");
            s.streamback_duration = 60;
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
        }));
        f.deployment->set(QStringLiteral("servers/iot_platform_base_url"), platform->baseUrl());
    }
    void cleanup()
    {
        f.stop();
        platform.reset();
    }

    // Before the identity every tile refuses with its text and nothing reaches the platform.
    void tilesRefuseBeforeTheIdentity()
    {
        EncV3Page* page = open();
        QVERIFY(page);
        const std::pair<QString, QString> refusals[] = {
            { QStringLiteral("Bật"), QStringLiteral("streamback error") },
            { QStringLiteral("Tắt"), QStringLiteral("streamback error") },
            { QStringLiteral("Phát"), QStringLiteral("ID, file-url empty") },
            { QStringLiteral("Dừng"), QStringLiteral("ID, file-url empty") },
            { QStringLiteral("FM"), QStringLiteral("tarnId, fmFreq empty") },
            { QStringLiteral("Xóa"), QStringLiteral("ID, file-url empty") },
        };
        for (const auto& [tile, text] : refusals) {
            tapTile(page, tile);
            QTRY_COMPARE(lastMessage(), text);
        }
        QCOMPARE(page->showVersion(), 1);
        QTest::qWait(300);
        QVERIFY(platform->messages().isEmpty());
    }

    // "Phát", "Dừng", "FM" carry versions 1, 2, 3; "Xóa" sends four commands at version 4; the
    // next show is 5. Each command is the device's, with its key, and the bulletins exact.
    void testShowsCountTheirVersion()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Phát"));
        QVERIFY(platform->waitForMessages(1));
        const FakeHttpRequest play = platform->messages().first();
        QCOMPARE(play.header("Authorization"), QByteArray("key-1"));
        QCOMPARE(play.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        const OrderedJson command = FakeIotPlatform::command(play);
        QCOMPARE(
            QString::fromStdString(command.at("n").get<std::string>()), kDevice + QStringLiteral(":d:16"));
        QVERIFY(command.at("t").is_number_integer());
        const qint64 t = integer(command, "t");
        const OrderedJson show = FakeIotPlatform::payload(play);
        QVERIFY(show.is_array() && show.size() == 1);
        QCOMPARE(integer(show.at(0), "show_id"), 33333);
        QCOMPARE(integer(show.at(0), "action"), 1);
        QCOMPARE(QString::fromStdString(show.at(0).at("description").get<std::string>()),
            QStringLiteral("ShowTest"));
        QCOMPARE(integer(show.at(0), "version"), 1);
        // The bulletin's compact JSON, every "now" the command's "t", as padded Base64.
        const QString bulletin
            = QStringLiteral("{\"mid\":33333,\"summary\":\"ShowTest\",\"prio\":4,\"mode\":2,\"repeat\":0,"
                             "\"days\":127,\"ts\":[%1],\"ds\":[29],\"start\":%2,\"expired\":%3,\"files\":[{"
                             "\"id\":276273,\"index\":0,\"type\":1,\"size\":9,\"cs\":7,\"duration\":29,"
                             "\"url\":\"http://127.0.0.1/test.mp3\"}],\"version\":1,\"created\":%2}")
                  .arg(localSecondOfDay(t))
                  .arg(t)
                  .arg(t + 29 + 1800);
        QCOMPARE(showBulletin(play), bulletin);
        QCOMPARE(QString::fromStdString(show.at(0).at("show_info").get<std::string>()),
            QString::fromLatin1(bulletin.toUtf8().toBase64()));
        QTRY_COMPARE(successes(), 1);

        tap(page, QStringLiteral("Dừng"));
        QVERIFY(platform->waitForMessages(2));
        const OrderedJson stop = FakeIotPlatform::payload(platform->messages().at(1)).at(0);
        QCOMPARE(integer(stop, "action"), 16);
        QCOMPARE(integer(stop, "version"), 2);

        tapTile(page, QStringLiteral("FM"));
        QVERIFY(platform->waitForMessages(3));
        const FakeHttpRequest fm = platform->messages().at(2);
        QCOMPARE(integer(FakeIotPlatform::payload(fm).at(0), "show_id"), 11111);
        QCOMPARE(integer(FakeIotPlatform::payload(fm).at(0), "version"), 3);
        const OrderedJson fmBulletin = decodeJsonObject(showBulletin(fm).toUtf8());
        const qint64 start = integer(fmBulletin, "start");
        QCOMPARE(integer(FakeIotPlatform::command(fm), "t"), start);
        QCOMPARE(integer(fmBulletin, "expired"), start + 2400);
        QCOMPARE(integer(fmBulletin, "created"), start);
        const OrderedJson fmFile = fmBulletin.at("files").at(0);
        QCOMPARE(integer(fmFile, "id"), start);
        QCOMPARE(integer(fmFile, "type"), 2);
        QCOMPARE(integer(fmFile, "duration"), 600);
        QCOMPARE(QString::fromStdString(fmFile.at("url").get<std::string>()), QStringLiteral("88300"));

        tap(page, QStringLiteral("Xóa"));
        QVERIFY(platform->waitForMessages(7));
        QTest::qWait(200);
        QCOMPARE(platform->messages().size(), 7);
        QList<int> deletedShows;
        for (const FakeHttpRequest& m : withCode("16").mid(3)) {
            const OrderedJson del = FakeIotPlatform::payload(m).at(0);
            QCOMPARE(integer(del, "action"), 4);
            QCOMPARE(integer(del, "version"), 4);
            deletedShows << int(integer(del, "show_id"));
        }
        std::sort(deletedShows.begin(), deletedShows.end());
        QCOMPARE(deletedShows, QList<int>({ 11111, 33333 }));
        const QList<FakeHttpRequest> stops = withCode("18");
        QCOMPARE(stops.size(), 2);
        for (const FakeHttpRequest& m : stops) {
            QCOMPARE(integer(FakeIotPlatform::command(m), "t"), 0);
            QVERIFY2(m.body.endsWith(kStop), m.body.constData());
        }
        QTRY_COMPARE(successes(), 7);

        tap(page, QStringLiteral("Phát"));
        QVERIFY(platform->waitForMessages(8));
        QCOMPARE(integer(FakeIotPlatform::payload(platform->messages().at(7)).at(0), "version"), 5);
        QCOMPARE(page->showVersion(), 6);
    }

    // "Bật" and "Tắt": code 18, "t" 0, the source URL with its password, which no log line shows.
    void streambackCarriesTheSourcePassword()
    {
        EncV3Page* page = openRead();
        QVERIFY(page);
        DebugLogCapture log;
        tap(page, QStringLiteral("Bật"));
        QVERIFY(platform->waitForMessages(1));
        QCOMPARE(platform->messages().first().body,
            QByteArray("[{\"n\":\"ENC30001:d:18\",\"t\":0,\"vs\":\"{\\\"stream_url\\\":"
                       "\\\"icecast://source:src-pw@127.0.0.1:1724/enc30001\\\",\\\"cmd\\\":0,"
                       "\\\"timeout\\\":60}\"}]"));
        tap(page, QStringLiteral("Tắt"));
        QVERIFY(platform->waitForMessages(2));
        QCOMPARE(FakeIotPlatform::payload(platform->messages().at(1)).at("cmd").get<int>(), 2);
        QTRY_COMPARE(successes(), 2);
        QVERIFY(log.anyStartsWith(QStringLiteral("SEND MESSAGE: [{\"n\":\"ENC30001:d:18\"")));
        QVERIFY(!log.anyContains(QStringLiteral("src-pw")));
        QVERIFY(!log.anyContains(QStringLiteral("key-1")));
        QCOMPARE(page->showVersion(), 1); // no test show
    }

    // A record stored with blanks around its URL, as older ones may be: the device gets the URL
    // without them, the password in its user part.
    void streambackLeavesOutTheBlanksAroundTheUrl()
    {
        f.storeSetting([](AppSetting& s) {
            s.streamback_url = QStringLiteral(" icecast://source@127.0.0.1:1724/enc30001 \r\n");
            s.streamback_duration = 60;
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
        });
        EncV3Page* page = openRead();
        QVERIFY(page);
        tap(page, QStringLiteral("Bật"));
        QVERIFY(platform->waitForMessages(1));
        QCOMPARE(FakeIotPlatform::payload(platform->messages().first()).at("stream_url").get<std::string>(),
            "icecast://source:src-pw@127.0.0.1:1724/enc30001");
    }

    // An identity without a thing key clears the one held: the next command is refused and
    // nothing goes out; with the FM frequency 0, "FM" refuses while "Xóa" still deletes at "0".
    void aKeylessIdentityClearsTheKey()
    {
        f.storeSetting([](AppSetting& s) {
            s.file_server_path = QStringLiteral("http://127.0.0.1/test.mp3");
            s.fm_freq = 0;
        });
        EncV3Page* page = openRead();
        QVERIFY(page);
        tapTile(page, QStringLiteral("FM"));
        QTRY_COMPARE(lastMessage(), QStringLiteral("tarnId, fmFreq empty"));
        tap(page, QStringLiteral("Xóa"));
        QVERIFY(platform->waitForMessages(4));
        bool zero = false;
        for (const FakeHttpRequest& m : withCode("16")) {
            const QString text = showBulletin(m);
            zero = zero
                || text.contains(
                    QStringLiteral("\"type\":2,\"size\":0,\"cs\":0,\"duration\":600,\"url\":\"0\""));
        }
        QVERIFY(zero);

        OrderedJson keyless = decodeJsonObject(FakeV3Device::sampleEncV3Info());
        keyless["thingKey"] = "";
        f.device->setResource("/index.json", encodeJson(keyless));
        refreshOf(page, QStringLiteral(">>>Thông tin"))->click();
        QVERIFY(f.device->waitForPath("/index.json", 2));
        QTest::qWait(300);
        const int sent = int(platform->messages().size());
        tap(page, QStringLiteral("Phát"));
        QTRY_COMPARE(lastMessage(), QStringLiteral("fail thingKey, channel empty"));
        QTest::qWait(300);
        QCOMPARE(platform->messages().size(), sent);
    }

    // A bulletin of the dialog goes to the device shown, "t" its creation; its add-media dialog
    // writes "CALL API" as it opens.
    void aConfirmedBulletinIsSentWithItsCreation()
    {
        FakeMediaLibrary library(*f.admin);
        bulletin_steps::stockOneFile(library);
        EncV3Page* page = openRead();
        QVERIFY(page);
        DebugLogCapture log;
        tap(page, QStringLiteral("bản tin\ntheo lịch"));
        bulletin_steps::composeAndConfirm(f.app.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(log.lines().count(QStringLiteral("CALL API")), 1);
        QVERIFY(platform->waitForMessages(1));
        const FakeHttpRequest sent = platform->messages().first();
        const OrderedJson command = FakeIotPlatform::command(sent);
        QCOMPARE(
            QString::fromStdString(command.at("n").get<std::string>()), kDevice + QStringLiteral(":d:16"));
        const OrderedJson bulletin = decodeJsonObject(showBulletin(sent).toUtf8());
        QCOMPARE(integer(command, "t"), integer(bulletin, "created"));
        QCOMPARE(QString::fromStdString(bulletin.at("summary").get<std::string>()),
            QStringLiteral("Bản tin sáng"));
        QCOMPARE(integer(bulletin.at("files").at(0), "id"), 12);
        QTRY_COMPARE(successes(), 1);
    }
};

QTEST_MAIN(TestEncV3Commands)
#include "test_enc_v3_commands.moc"
