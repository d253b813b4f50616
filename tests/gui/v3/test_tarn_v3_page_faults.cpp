// The v3 gateway page against a device that misbehaves: one that hangs, and replies that are
// not the records they should be. The window keeps running and the panels keep what they drew.

#include "platform/debug_log.h"
#include "tarn_v3_page_fixture.h"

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
    QTest::newRow("identity") << QByteArray("/index.json") << kIdentity
                              << QByteArray(R"({"tarnId":7,"vCode":"1","version":"3"})");
    QTest::newRow("status") << QByteArray("/status.json") << kStatus << QByteArray(R"({"sd":5})");
    QTest::newRow("about") << QByteArray("/about.json") << kAbout << QByteArray(R"({"systemInfo":[]})");
    QTest::newRow("gsm") << QByteArray("/gsm.json") << kGsm << QByteArray(R"({"imei":861234})");
    QTest::newRow("settings") << QByteArray("/settings.json") << kSettings
                              << QByteArray(R"({"txtype":"0","sim":1})");
    QTest::newRow("class-D") << QByteArray("/classd.json") << kClassD << QByteArray(R"({"threshold":5.5})");
    QTest::newRow("player") << QByteArray("/player.json") << kPlayer << QByteArray(R"({"playlist":{}})");
    QTest::newRow("io") << QByteArray("/io.json") << QStringLiteral("IO1") << QByteArray(R"({"devices":1})");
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
    for (const QByteArray& body : { QByteArray("{\"sd\":"), QByteArray("[1,2]"), wrongMember }) {
        f.device->script("GET", path, FakeHttpReply::json(200, body));
        read(bloc, path);
        QVERIFY(f.device->waitForPath(path, ++sent));
        QTest::qWait(150);
        QVERIFY2(page, body.constData());
        QVERIFY2(shows(page, shown), body.constData());
    }
}

QTEST_MAIN(TestTarnV3PageFaults)
#include "test_tarn_v3_page_faults.moc"
