/*
 * Drives the v4 page against a fake cloud and a real MQTT broker. The page logs in, fetches the
 * playlists and connects to the broker; the tests follow this through the status line, the chooser
 * and the messages a watcher receives. One broker serves the whole run, while the cloud and the
 * application are new for each test. Replies that differ from the defaults must be set on the
 * cloud before the page is opened.
 */
#include "gui/v3/tarn_v3_page_fixture.h"
#include "page/v4/tarn_v4_page.h"
#include "unit/v4/cloud_bench.h"
#include "widgets/palette_colors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

#include <memory>

using namespace v4_test;
using v3_page_test::tap;

namespace {

// The media list of "Tin sáng" as the show commands carry it.
QByteArray morningMedia(const QString& apiBase)
{
    // The file URLs start with the fake cloud's own address, known only at run time, so the
    // expected text is put together here.
    const QByteArray audios = apiBase.toUtf8() + "/audios/";
    return "[{\"id\":501,\"index\":0,\"type\":1,\"size\":1000,\"cs\":77,\"duration\":120,\"url\":\"" + audios
        + "501\"},{\"id\":502,\"index\":1,\"type\":2,\"size\":2000,\"cs\":88,\"duration\":189,\"url\":\""
        + audios + "502\"}]";
}

// The label has no name to search for, so it is recognised by its width of 120 and its 16 pixel
// font. Changing either in the page makes this return null, and the callers that read the text use
// the result unchecked.
QLabel* statusLine(const QWidget* page)
{
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->width() == 120 && label->font().pixelSize() == 16)
            return label;
    return nullptr;
}

// Reads the colour from the style sheet text, not from pixels. A missing label counts as not
// green.
bool statusGreen(const QWidget* page)
{
    const QLabel* status = statusLine(page);
    return status && status->styleSheet().contains(palette_colors::css(palette_colors::green));
}

// Picks the chooser's item `row` as the technician does, through its pop-up list.
void choose(QWidget* page, int row)
{
    auto* box = gui_find::named<QComboBox>(page, QStringLiteral("chọn playlist"));
    QVERIFY(box);
    // The row's rectangle is reliable once the list is on screen, hence the wait before it is
    // read. A failed check here leaves this helper only; the calling test runs on.
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(row, 0));
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
}

} // namespace

// Lets the data table below hold whole replies in its columns.
Q_DECLARE_METATYPE(FakeHttpReply)

class TestTarnV4Page : public QObject {
    Q_OBJECT
    std::unique_ptr<MosquittoFixture> broker;
    v3_page_test::Fixture f;
    std::unique_ptr<CloudPeers> peers;
    FakeCloud* cloud = nullptr;

    TarnV4Page* open() { return f.open<TarnV4Page>(QStringLiteral("v4")); }
    bool leave() { return f.leave(); }

private slots:
    void initTestCase()
    {
        broker = startCloudBroker();
        QVERIFY(broker);
    }

    // The port is static and would outlast the pages, so it is put back to 0 after the last test.
    void cleanupTestCase() { BlocTarnV4::setBrokerPortForTests(0); }

    void init()
    {
        peers = std::make_unique<CloudPeers>();
        QVERIFY(peers->listening);
        cloud = &peers->cloud;
        // Must run before pointAt(), which needs the deployment the fixture holds. The credentials
        // come from the broker started in initTestCase().
        QVERIFY(f.start([this](AppSetting& s) { setCloudCredentials(s, *broker); }));
        peers->pointAt(*f.deployment);
    }

    void cleanup()
    {
        // The application stops before the cloud it may still be talking to is destroyed.
        f.stop();
        peers.reset();
    }

    // Against the fake cloud: "connected" in green, the playlists in the chooser; the tiles do
    // nothing until an id is typed and a playlist chosen, then publish the chosen playlist's
    // media in the show of "now" (action 1 and 4).
    void testsThroughTheCloud()
    {
        // Created before the page, so that a message sent too early would be seen as well.
        Watcher watcher(*broker);
        TarnV4Page* page = open();
        QVERIFY(page);
        // Read right after opening, before the event loop has brought the login reply.
        QCOMPARE(statusLine(page)->text(), QStringLiteral("disconnect"));
        QVERIFY(gui_find::label(page, QStringLiteral("tarn-v4"))->font().bold());
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(page)->text(), QStringLiteral("connected"), 10000);
        QVERIFY(statusGreen(page));
        QVERIFY(!Toast::current(page));

        auto* box = gui_find::named<QComboBox>(page, QStringLiteral("chọn playlist"));
        QVERIFY(box);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("Tin sáng [05m:09s]"));
        QCOMPARE(box->itemText(1), QStringLiteral("Tin tối [01h:05m:09s]"));
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), QStringLiteral("chọn playlist"));

        QLineEdit* id = gui_find::field(page, QStringLiteral("ID"));
        QVERIFY(id);
        QCOMPARE(id->width(), 360);
        QCOMPARE(box->width(), 360);

        // No playlist chosen, then no id: nothing goes out.
        QTest::keyClicks(id, QStringLiteral("20240001"));
        tap(page, QStringLiteral("Test phát\nbản tin"));
        choose(page, 0);
        QTRY_COMPARE(box->currentText(), QStringLiteral("Tin sáng [05m:09s]"));
        id->clear();
        tap(page, QStringLiteral("Xóa\nbản tin"));
        // One wait covers both refused taps: the first had an id but no playlist, the second a
        // playlist but no id.
        QTest::qWait(300);
        QVERIFY(watcher.messages.isEmpty());

        // Digits only, typed or pasted; "GET ID" leaves the field as it is.
        QTest::keyClicks(id, QStringLiteral("12a"));
        QCOMPARE(id->text(), QStringLiteral("12"));
        id->clear();
        // The field takes or refuses an inserted text as a whole, so the digits in it are not kept
        // either and the field stays empty.
        id->insert(QStringLiteral("1,\"opcode\":28"));
        QCOMPARE(id->text(), QString());
        QTest::keyClicks(id, QStringLiteral("20240001"));
        tap(page, QStringLiteral("GET ID"));
        QCOMPARE(id->text(), QStringLiteral("20240001"));

        // Grabs the widget inside the scroll area, so parts scrolled out of view are in the
        // picture too. It is saved just when the variable names a path.
        const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(path));

        tap(page, QStringLiteral("Test phát\nbản tin"));
        tap(page, QStringLiteral("Xóa\nbản tin"));
        // The loop relies on the order of the taps: message 0 is the create with action 1, message
        // 1 the delete with action 4.
        QTRY_COMPARE(watcher.messages.size(), 2);
        const QByteArray media = morningMedia(cloud->apiBaseUrl());
        for (int i = 0; i < 2; ++i) {
            const MqttMessage& sent = watcher.messages[i];
            QCOMPARE(sent.topic, QStringLiteral("h2/d/20240001"));
            const OrderedJson command = decodeJson(sent.payload);
            QCOMPARE(QByteArray::fromStdString(command.dump()), sent.payload); // compact, members in order
            QCOMPARE(command["id"], OrderedJson(20240001));
            QCOMPARE(command["opcode"], OrderedJson(70));
            const OrderedJson& info = command["data"][0];
            QCOMPARE(info["action"], OrderedJson(i == 0 ? 1 : 4));
            QCOMPARE(info["description"], OrderedJson(i == 0 ? "create new and approve" : "delete"));
            const DateTime at
                = DateTime::parse(QString::fromStdString(info["created_at"].get<std::string>()));
            QVERIFY(at.isUtc());
            // The clock can move between the tap and this check, so 30 s are allowed. The exact
            // comparison below then counts from the time in the message itself.
            QVERIFY(qAbs(at.secondsSinceEpoch() - QDateTime::currentSecsSinceEpoch()) < 30);
            const QByteArray s = QByteArray::number(at.secondsSinceEpoch());
            // With this option a broken text decodes to nothing, where the default would skip the
            // bad characters and might hide the fault.
            const QByteArray show
                = QByteArray::fromBase64(QByteArray::fromStdString(info["show_info"].get<std::string>()),
                    QByteArray::AbortOnBase64DecodingErrors);
            // Compared byte by byte, so the order of the members counts. With a created time of
            // 1700000000, start is 1699968000 and expired is 1700054000.
            QCOMPARE(show,
                "{\"mid\":11111,\"version\":1111111111,\"prio\":3,\"summary\":\"testbantin\",\"mode\":2,"
                "\"repeat\":0,\"days\":127,\"ts\":[57358],\"ds\":[292],\"created\":"
                    + s + ",\"start\":" + QByteArray::number(at.secondsSinceEpoch() - 32000) + ",\"expired\":"
                    + QByteArray::number(at.secondsSinceEpoch() + 54000) + ",\"files\":" + media + "}");
        }

        // A record arriving on the device stream puts its id into the field.
        DeviceInfo info;
        info.tarnId = QStringLiteral("20249999");
        page->bloc()->sinkDeviceInfo(info);
        QTRY_COMPARE(id->text(), QStringLiteral("20249999"));

        // A narrow window narrows the field and the chooser to its width - 40.
        f.app->resize(380, 700);
        // 380 - 40 = 340, below the 360 both had in the wide window.
        QTRY_COMPARE(id->width(), 340);
        QCOMPARE(box->width(), 340);

        // Leaving disconnects the client.
        const QString connected = broker->log();
        QVERIFY(leave());
        QTRY_VERIFY(broker->log().size() > connected.size()
            && broker->log().mid(connected.size()).contains(QStringLiteral("kevtool-")));
    }

    // The road's failures show in the status line only; an empty list in the chooser too.
    void failuresInTheStatusLine_data()
    {
        // Each row breaks one step and leaves the other reply good: with the login refused, the
        // playlists would have been fine, so the status can come from the login alone.
        QTest::addColumn<FakeHttpReply>("login");
        QTest::addColumn<FakeHttpReply>("playlists");
        QTest::addColumn<QString>("status");
        const FakeHttpReply okLogin = FakeHttpReply::json(200, FakeCloud::loginReply("tok-1"));
        QTest::newRow("login refused 401")
            << FakeHttpReply::text(401, "no") << FakeHttpReply::json(200, FakeCloud::samplePlaylists())
            << "get token error";
        QTest::newRow("playlists 500") << okLogin << FakeHttpReply::text(500, "boom") << "playlist error";
        QTest::newRow("no playlist") << okLogin << FakeHttpReply::json(200, "[]") << "playlist empty";
    }

    void failuresInTheStatusLine()
    {
        QFETCH(FakeHttpReply, login);
        QFETCH(FakeHttpReply, playlists);
        QFETCH(QString, status);
        cloud->setLogin(login);
        cloud->setPlaylists(playlists);
        TarnV4Page* page = open();
        QVERIFY(page);
        QTRY_COMPARE(statusLine(page)->text(), status);
        QVERIFY(!statusGreen(page));
        QVERIFY(!Toast::current(page));
        // In the "no playlist" row the status line carries the same words and is taken out of the
        // list; in the other rows removing it changes nothing. One label must remain either way.
        QList<QLabel*> empty = gui_find::allNamed<QLabel>(page, QStringLiteral("playlist empty"));
        empty.removeAll(statusLine(page));
        QCOMPARE(empty.size(), 1); // the chooser
        QVERIFY(!gui_find::named<QComboBox>(page, QStringLiteral("chọn playlist")));
        QTest::keyClicks(gui_find::field(page, QStringLiteral("ID")), QStringLiteral("20240001"));
        tap(page, QStringLiteral("Test phát\nbản tin")); // no playlist to send: nothing happens
        QCOMPARE(statusLine(page)->text(), status);

        // Leaving after the failure goes without a trace.
        QPointer<BlocTarnV4> bloc(page->bloc());
        QPointer<TarnV4Page> guard(page);
        QVERIFY(leave());
        QTRY_VERIFY(!guard);
        QVERIFY(!bloc);
    }

    // Leaving while the playlist reply is on its way: it arrives, and no client connects.
    void leavingBeforeThePlaylists()
    {
        FakeHttpReply slow = FakeHttpReply::json(200, FakeCloud::samplePlaylists());
        slow.delayMs = 800;
        cloud->setPlaylists(slow);
        // The broker is shared with the earlier tests, so the count is compared with this one and
        // not with zero.
        const int connectsBefore = cloudConnects(*broker);
        TarnV4Page* page = open();
        QVERIFY(page);
        // The login is the first request and the playlists the second, so the page is left between
        // that request and its reply, held back for 800 ms.
        QVERIFY(cloud->server().waitForRequests(2));
        QVERIFY(leave());
        // Well past the 800 ms, so a connection started by the late reply would be in the count.
        QTest::qWait(2000);
        QCOMPARE(cloudConnects(*broker), connectsBefore);
    }
};

QTEST_MAIN(TestTarnV4Page)
#include "test_tarn_v4_page.moc"
