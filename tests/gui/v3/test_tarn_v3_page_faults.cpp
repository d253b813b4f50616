// The v3 gateway page against a device that misbehaves: one that hangs, and replies that are
// not the records they should be. The window keeps running and the panels keep what they drew.

#include "fakes/held_reply_worker.h"
#include "fakes/json_payloads.h"
#include "platform/debug_log.h"
#include "tarn_v3_page_fixture.h"
#include "widgets/plain_label.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QTimer>

#include <functional>

using namespace v3_page_test;

namespace {

// What the page draws from each sample record (one value per resource).
const QString kIdentity = QStringLiteral("V3TEST0001");
const QString kStatus = QStringLiteral("total=7800MB free=7000MB");
const QString kAbout = QStringLiteral("SI4735");
const QString kGsm = QStringLiteral("EC25/861234");
const QString kSettings = QStringLiteral("Ethernet");
const QString kClassD = QStringLiteral("1-3");
const QString kPlayer = QStringLiteral("đang phát bản tin: playing fm: off slience: no");

const QList<QByteArray> kReads { "/index.json", "/status.json", "/about.json", "/gsm.json", "/settings.json",
    "/classd.json", "/player.json", "/io.json", "/api/health" };

// `record` grown past the 64 KiB that are read on the window thread.
QByteArray padded(const QByteArray& record)
{
    return json_payloads::padded(record, 200000);
}

// An object of each resource whose member has the wrong kind: refused, with a log line.
const QList<std::pair<QByteArray, QByteArray>> kWrongMembers {
    { "/index.json", R"({"tarnId":7,"vCode":"1","version":"3"})" },
    { "/status.json", R"({"sd":5})" },
    { "/about.json", R"({"systemInfo":[]})" },
    { "/gsm.json", R"({"imei":861234})" },
    { "/settings.json", R"({"txtype":"0","sim":1})" },
    { "/classd.json", R"({"threshold":5.5})" },
    { "/player.json", R"({"playlist":{}})" },
    { "/io.json", R"({"devices":1})" },
};

// Reads one resource through the page's bloc, as the first reads and the polls do.
void read(BlocTarnV3& bloc, const QByteArray& path)
{
    const QMap<QByteArray, std::function<void()>> start {
        { "/index.json", [&] { bloc.getDeviceInfo(); } },
        { "/status.json", [&] { bloc.getDeviceStatus(); } },
        { "/about.json", [&] { bloc.getDeviceAbout(); } },
        { "/gsm.json", [&] { bloc.getGsm(); } },
        { "/settings.json", [&] { bloc.getDeviceSettings(); } },
        { "/classd.json", [&] { bloc.getDeviceClassD(); } },
        { "/player.json", [&] { bloc.getPlayer(); } },
        { "/io.json", [&] { bloc.getIoct(); } },
    };
    start[path]();
}

} // namespace

class TestTarnV3PageFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void aHangingDeviceKeepsTheWindowResponsive();
    void badRepliesLeaveThePanelOnItsLastValue_data();
    void badRepliesLeaveThePanelOnItsLastValue();
    void largeRepliesReachThePanels();
    void leavingWhileLargeRepliesAreReadTouchesNothing();
    void leavingWhileTheIdentityIsReadRegistersNothing_data();
    void leavingWhileTheIdentityIsReadRegistersNothing();
    void longValuesShowTheirStart_data();
    void longValuesShowTheirStart();

private:
    Fixture f;
};

void TestTarnV3PageFaults::aHangingDeviceKeepsTheWindowResponsive()
{
    f.deployment->set(QStringLiteral("http/timeout_ms"), QStringLiteral("2500"));
    DebugLogCapture log;
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    // The internet line logs what it draws: offline at first, online once the device answers.
    QVERIFY(log.contains(QStringLiteral("snapshot.data: false")));
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, QStringLiteral("thiết bị có kết nối mạng")), 8000);
    QVERIFY(log.contains(QStringLiteral("snapshot.data: true")));
    for (const QString& text : { kIdentity, kStatus, kAbout, kGsm, kSettings, kClassD, kPlayer })
        QTRY_VERIFY2(shows(page, text), qPrintable(text));

    // From now on the device accepts every read and never answers it.
    for (const QByteArray& path : kReads)
        f.device->script("GET", path, FakeHttpReply::stalled());
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(100);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    // The identity, settings and 3G/4G refreshes only read; they hang like the polls.
    for (QAbstractButton* refresh :
        { refreshOf(page, QStringLiteral("> Thông tin")), refreshOf(page, QStringLiteral("> Settings")),
            gui_find::button(page, QStringLiteral("refresh gsm")) }) {
        QVERIFY(refresh);
        refresh->click();
    }
    const int classD = int(f.device->requestsTo("/classd.json").size());

    // The polls go on and hang too, until each request gives up; the window turns all along.
    QVERIFY(f.device->waitForPath("/classd.json", classD + 1, 6000));
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, QStringLiteral("thiết bị đang mất mạng")), 6000);
    QCOMPARE(log.lines().count(QStringLiteral("snapshot.data: false")), 2);
    QVERIFY2(ticks >= 40, qPrintable(QString::number(ticks)));
    for (const QString& text : { kIdentity, kStatus, kAbout, kGsm, kSettings, kClassD, kPlayer })
        QVERIFY2(shows(page, text), qPrintable(text));

    // A tap still goes out at once.
    tap(page, QStringLiteral("2-4"));
    QVERIFY(f.device->waitForPath("/classd.htm", 1, 1000));

    // Leaving while reads hang: the page goes, and the late failures touch nothing.
    QVERIFY(f.leave());
    QTRY_VERIFY(!page);
    QTest::qWait(3000);
    f.device->server().dropConnections();
    QTest::qWait(200);
}

// Each resource answers once with its sample record, then with a body that is not JSON, with
// JSON that is not an object, and with an object whose member has the wrong kind: the region it
// feeds keeps the sample's value, and the page stays up.
void TestTarnV3PageFaults::badRepliesLeaveThePanelOnItsLastValue_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("wrongMember");
    const QList<QString> shown { kIdentity, kStatus, kAbout, kGsm, kSettings, kClassD, kPlayer,
        QStringLiteral("IO1") };
    const char* names[] { "identity", "status", "about", "gsm", "settings", "class-D", "player", "io" };
    for (int i = 0; i < kWrongMembers.size(); ++i) {
        const auto& [path, wrongMember] = kWrongMembers[i];
        QTest::newRow(names[i]) << path << shown[i] << wrongMember;
        // The same faults in bodies over 64 KiB, which are read off the window thread.
        QTest::addRow("%s, over 64 KiB", names[i]) << path << shown[i] << padded(wrongMember);
    }
}

void TestTarnV3PageFaults::badRepliesLeaveThePanelOnItsLastValue()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, shown);
    QFETCH(QByteArray, wrongMember);
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    BlocTarnV3& bloc = *page->bloc();
    read(bloc, path);
    QTRY_VERIFY2(shows(page, shown), qPrintable(shown));

    int sent = int(f.device->requestsTo(path).size());
    const bool large = wrongMember.size() > 64 * 1024;
    const QList<QByteArray> bodies { large ? padded(R"({"sd":1})").chopped(1) : QByteArray("{\"sd\":"),
        large ? "[" + padded(R"({"a":1})") + "]" : QByteArray("[1,2]"), wrongMember };
    for (const QByteArray& body : bodies) {
        f.device->script("GET", path, FakeHttpReply::json(200, body));
        read(bloc, path);
        QVERIFY(f.device->waitForPath(path, ++sent));
        QTest::qWait(150);
        QVERIFY2(page, body.constData());
        QVERIFY2(shows(page, shown), body.constData());
    }
}

// Every resource answers with its sample record grown past 64 KiB: each reaches its panel.
void TestTarnV3PageFaults::largeRepliesReachThePanels()
{
    for (const auto& [path, wrongMember] : kWrongMembers)
        f.device->setResource(path, padded(f.device->resource(path)));
    DebugLogCapture log;
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    for (const QString& text :
        { kIdentity, kStatus, kAbout, kGsm, kSettings, kClassD, kPlayer, QStringLiteral("IO1") })
        QTRY_VERIFY2_WITH_TIMEOUT(shows(page, text), qPrintable(text), 10000);
    QVERIFY(log.contains(QStringLiteral("getDeviceInfo 200")));
    QVERIFY(log.contains(QStringLiteral("getPlayer 200")));
}

// The page is left, the way the technician leaves it, while large replies of every resource are
// still being read (the reading held until the page has gone): they touch nothing, though each
// would be refused with a log line.
void TestTarnV3PageFaults::leavingWhileLargeRepliesAreReadTouchesNothing()
{
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, kPlayer), 8000);
    DebugLogCapture log;
    HeldReplyWorker held;
    for (const auto& [path, wrongMember] : kWrongMembers) {
        f.device->setResource(path, padded(wrongMember));
        const int sent = int(f.device->requestsTo(path).size());
        read(*page->bloc(), path);
        QVERIFY(f.device->waitForPath(path, sent + 1));
    }
    QTRY_VERIFY(log.anyStartsWith(QStringLiteral("getPlayer 200")));
    QTRY_VERIFY(log.anyStartsWith(QStringLiteral("getDeviceInfo 200")));
    QVERIFY(f.leave());
    QTRY_VERIFY(!page);
    held.release();
    QTest::qWait(500);
    QVERIFY2(!log.anyContains(QStringLiteral("expected ")), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void TestTarnV3PageFaults::leavingWhileTheIdentityIsReadRegistersNothing_data()
{
    QTest::addColumn<int>("mib");
    QTest::newRow("1 MiB") << 1;
    QTest::newRow("8 MiB") << 8;
}

// The page is left while its identity read is on the worker, and the worker is through while the
// page still fades out: the record is taken by nobody, so no registration is posted and nothing
// is logged for it.
void TestTarnV3PageFaults::leavingWhileTheIdentityIsReadRegistersNothing()
{
    QFETCH(int, mib);
    const auto registrations = [this] {
        int posts = 0;
        for (const FakeHttpRequest& request : f.admin->requests())
            posts += request.path == "/admin/devices";
        return posts;
    };
    DebugLogCapture opened;
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    // The first identity read registers the device.
    QTRY_VERIFY_WITH_TIMEOUT(opened.contains(QStringLiteral("createDevice - 201")), 10000);
    const int registered = registrations();

    f.device->setResource("/index.json", json_payloads::padded(FakeV3Device::sampleInfo(), mib << 20));
    DebugLogCapture log;
    HeldReplyWorker held;
    const int reads = int(f.device->requestsTo("/index.json").size());
    page->bloc()->getDeviceInfo();
    QVERIFY(f.device->waitForPath("/index.json", reads + 1));
    QTRY_VERIFY(log.contains(QStringLiteral("getDeviceInfo 200")));
    log.clear();
    QVERIFY(f.leave());
    QVERIFY(page);
    held.release();
    large_reply::worker()->waitForDone();
    // The record is back on the window thread before the fade ends.
    QTRY_VERIFY(!page);
    QCOMPARE(registrations(), registered);
    QVERIFY2(
        !log.anyContains(QStringLiteral("createDevice")), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

// One value of a record 200,000 characters long (the record read off the window thread): the
// region it feeds shows its start, bounded as every device text, and never the whole; an emoji
// across the bound is not split. Its poll or refresh draws the same again.
void TestTarnV3PageFaults::longValuesShowTheirStart_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("before"); // what the region shows before the value, and after it
    QTest::addColumn<QString>("after");
    QTest::newRow("identity version") << QByteArray("/index.json") << "/version" << QString() << QString();
    QTest::newRow("identity tarnId") << QByteArray("/index.json") << "/tarnId" << QString() << QString();
    QTest::newRow("about wanInfo") << QByteArray("/about.json") << "/wanInfo" << QString() << QString();
    QTest::newRow("status sd") << QByteArray("/status.json") << "/sd" << QString() << QString();
    QTest::newRow("status server") << QByteArray("/status.json") << "/server" << QString() << QString();
    QTest::newRow("class-D spk1") << QByteArray("/classd.json") << "/spk1" << QString() << QString();
    QTest::newRow("player, the first item's file")
        << QByteArray("/player.json") << "/playlist/0/file" << QStringLiteral("{mid: 33333, cycle: 1, file: ")
        << QStringLiteral(", t_now: 5, t_end: 29}");
    QTest::newRow("player, what it plays")
        << QByteArray("/player.json") << "/audio" << QStringLiteral("đang phát bản tin: ")
        << QStringLiteral(" fm: ");
}

void TestTarnV3PageFaults::longValuesShowTheirStart()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, pointer);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const qsizetype bound = shown_text::kShownChars;
    // Where the bound falls on the value, an emoji starts.
    const QString value = QStringLiteral("Đ").repeated(int(bound - 1 - before.size())) + QStringLiteral("😀")
        + QStringLiteral("x").repeated(200000);
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(f.device->resource(path).toStdString());
    record[nlohmann::ordered_json::json_pointer(pointer.toStdString())] = value.toStdString();
    f.device->setResource(path, QByteArray::fromStdString(record.dump()));
    QPointer<TarnV3Page> page = f.open<TarnV3Page>(QStringLiteral("v3"));
    QVERIFY(page);
    read(*page->bloc(), path);
    const QString shown = before + value.left(bound - 1 - before.size()) + QStringLiteral("…");
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, shown), 10000);
    for (const QLabel* label : page->findChildren<QLabel*>())
        QVERIFY(label->text().size() <= bound + 1);
    QVERIFY(!shows(page, before + value + after));
    // With TARN_SCREENSHOT naming a file, the window as it shows the value is saved there.
    if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(shows(page, QStringLiteral("thiết bị có kết nối mạng")), 8000);
        QTRY_VERIFY(shows(page, shown)); // the first reads drew the value again
        QTest::qWait(200);
        QVERIFY(f.app->grab().save(path));
    }
}

QTEST_MAIN(TestTarnV3PageFaults)
#include "test_tarn_v3_page_faults.moc"
