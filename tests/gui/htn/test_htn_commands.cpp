// What the edition pages send through the IoT platform: the refusals before the identity,
// Brask's versioned test shows, the Obel and Sarn national commands to the channel of the
// bootstrap record, the key held for its own device only, and the bulletin button's dialog.

#include "bloc/iot/iot_keys.h"
#include "htn_page_fixture.h"

#include "fakes/bulletin_steps.h"
#include "widgets/buttons.h"
#include "widgets/dialog_overlay.h"

#include <QToolButton>
#include <QUrl>

using namespace htn_page_test;

namespace {

// A step-2 tile by its caption.
void tapTile(QWidget* page, const QString& caption)
{
    auto* tile = gui_find::named<ButtonStepInner>(page, caption);
    // On failure this returns from the helper alone: the calling test is marked failed but runs on
    // to its next line.
    QVERIFY2(tile, qPrintable(caption));
    // Tiles further down the page may be scrolled out of view.
    page->findChild<QScrollArea*>()->ensureWidgetVisible(tile);
    // Activates the button directly, without a mouse event, so the position on screen does not
    // matter.
    tile->click();
}

qint64 integer(const OrderedJson& json, const char* key)
{
    // A missing key throws instead of reading as 0, so an absent field cannot pass for a zero.
    return json.at(key).get<qint64>();
}

QString text(const OrderedJson& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

QString name(const FakeHttpRequest& message)
{
    // "n" belongs to the command inside the message; the payload is a separate part, read with
    // FakeIotPlatform::payload.
    return text(FakeIotPlatform::command(message), "n");
}

// Builds the expected command name: V3TEST0001 with 16 gives "V3TEST0001:d:16". In these tests 16
// carries shows and Brask's deletes, 18 the streamback stop, 22 Obel's deletes and 23 Sarn's
// delete-all.
QString code(const QString& device, int code)
{
    return device + QStringLiteral(":d:") + QString::number(code);
}

// Every form in which the query of a configured link, or one of its values, could reach a log
// line: as configured, percent-decoded, with its escapes rewritten in upper case, and each of
// those JSON-escaped once and twice (a payload inside "vs").
QStringList queryForms(const QString& link)
{
    // Without a "?" indexOf gives -1 and the whole link counts as the query; the links used here
    // all have one.
    const QString query = link.mid(link.indexOf(QLatin1Char('?')) + 1);
    // QUrl may rewrite what was configured: a raw space in the query becomes "%20" in the encoded
    // form.
    QStringList plain { query, QUrl(link).query(QUrl::FullyEncoded), QUrl(link).query(QUrl::FullyDecoded) };
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        // Takes all that follows the first "=", so a value may hold further "=" signs. A pair
        // without one gives an empty text, which leakedSecrets() skips.
        const QString value = pair.section(QLatin1Char('='), 1);
        // Decoding and encoding again turns "%2b5ig%2fsecond" into "+5ig/second" and then
        // "+5ig%2Fsecond": the hex digits come out in upper case, and "+" stays as it is because
        // it is excluded from encoding.
        plain << value << QUrl::fromPercentEncoding(value.toUtf8())
              << QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromPercentEncoding(value.toUtf8()), "+"));
    }
    // Serialises the text as a JSON string and cuts off the two outer quotes, which leaves just
    // the escaping.
    const auto escaped = [](const QString& text) {
        const QString quoted = jsonText(OrderedJson(text));
        return quoted.mid(1, quoted.size() - 2);
    };
    QStringList forms;
    for (const QString& form : plain)
        forms << form << escaped(form) << escaped(escaped(form));
    // Plain values repeat a lot: "86399" is the same raw, decoded and re-encoded, and JSON
    // escaping does not change it, so its nine entries shrink to one.
    forms.removeDuplicates();
    return forms;
}

} // namespace

// Each test starts the fixture for an edition, opens its page, taps tiles by caption and then
// compares two records: the commands the fake platform received and the texts the page put on its
// message stream. A check that nothing was sent waits a little first, since a command travels
// asynchronously. The fixture is torn down after every data row, and the captured log is searched
// for secrets at that point.
class TestHtnCommands : public QObject {
    Q_OBJECT
    HtnFixture f;

    // Fills in every setting the tiles ask for, then lets adjust change them. It runs last so that
    // a test can take one value away and know that nothing else is missing.
    bool start(HtnEdition edition, const std::function<void(AppSetting&)>& adjust = {})
    {
        return f.start(edition, [&adjust](AppSetting& s) {
            s.file_server_path = QStringLiteral("http://127.0.0.1/test.mp3");
            s.file_crc = 7;
            s.file_size = 9;
            // Obel's audio show carries this as "00:00:29".
            s.file_duration = 29;
            // Obel's FM show carries this times 1000, as "88300".
            s.fm_freq = 88.3;
            s.streamback_url = QStringLiteral("icecast://source@127.0.0.1:1724/v3test0001");
            s.streamback_duration = 60;
            s.setCredential(Credential::IcecastSourcePassword, QStringLiteral("src-pw"));
            if (adjust)
                adjust(s);
        });
    }
    // In order of arrival, which the tests rely on when they index it. The platform exists from
    // start() until cleanup(), so it must not be called outside a test.
    QList<FakeHttpRequest> messages() const { return f.platform->messages(); }

private slots:
    // QTEST_MAIN builds a QApplication in a widgets test, so the cast gives a valid object to
    // dereference.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    // Runs after each data row, failed ones too, so a leaked secret fails a test whose own checks
    // passed.
    void cleanup() { f.stopCheckingSecrets(); }

    // Before the identity every tile refuses with its text and nothing reaches the platform.
    void tilesRefuseBeforeTheIdentity_data() { editionRows(); }
    void tilesRefuseBeforeTheIdentity()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(start(edition));
        // Both the identity's channel and the bootstrap record's are open, so a command that
        // slipped out would find a channel taking it, whichever key the edition uses.
        f.platform->acceptMessages(QStringLiteral("chan-1"));
        f.knowTheDevice();
        // openPage rather than openRead: the taps have to come before the page has read the
        // identity.
        V3FamilyPageBody* page = f.openPage(edition);
        QVERIFY(page);
        const QString file = QStringLiteral("ID, file-url empty");
        const QString fm = QStringLiteral("tarnId, fmFreq empty");
        // The two streamback tiles exist in all three editions with the same refusal; the switch
        // adds the tiles that differ.
        QList<std::pair<QString, QString>> refusals { { QStringLiteral("Bật"),
                                                          QStringLiteral("streamback error") },
            { QStringLiteral("Tắt"), QStringLiteral("streamback error") } };
        switch (edition) {
        case HtnEdition::Brask:
            refusals += { { QStringLiteral("Phát"), file }, { QStringLiteral("Dừng"), file },
                { QStringLiteral("FM"), fm }, { QStringLiteral("Xóa"), file } };
            break;
        case HtnEdition::Obel:
            // Deleting the FM show refuses with the file text, not the frequency text.
            refusals += { { QStringLiteral("Phát Audio"), file }, { QStringLiteral("Xóa audio"), file },
                { QStringLiteral("Phát FM"), fm }, { QStringLiteral("Xóa FM"), file } };
            break;
        case HtnEdition::Sarn:
            refusals += { { QStringLiteral("Phát 1 Video"), file }, { QStringLiteral("Phát 3 Video"), file },
                { QStringLiteral("Xóa Tất cả"), file } };
            break;
        }
        for (const auto& [tile, refusal] : refusals) {
            const int before = int(f.messages.size());
            tapTile(page, tile);
            // An exact count, so a tile that wrote two texts would fail as well.
            QTRY_COMPARE(f.messages.size(), before + 1);
            QCOMPARE(f.lastMessage(), refusal);
        }
        // Proves that the loop ran before the page even asked for the identity. Longer waits in
        // the loop could let that request through and break the case being tested.
        QVERIFY(f.device->requestsTo("/index.json").isEmpty());
        // A refused tap uses up no show version.
        QCOMPARE(page->showVersion(), 1);
        // Gives a late command time to arrive before the list is checked for being empty.
        QTest::qWait(300);
        QVERIFY(messages().isEmpty());
    }

    // With the identity read, a tile still refuses while the one other value it needs is missing,
    // and nothing reaches the platform.
    void tilesRefuseWithoutTheirOtherValue_data()
    {
        QTest::addColumn<HtnEdition>("edition");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("missing"); // the setting left out
        QTest::addColumn<QString>("refusal");
        const QString file = QStringLiteral("ID, file-url empty");
        const QString fm = QStringLiteral("tarnId, fmFreq empty");
        const QString streamback = QStringLiteral("streamback error");
        // Tile captions hold Vietnamese letters and are read as UTF-8; setting names are plain
        // ASCII.
        const auto row = [](const char* name, HtnEdition edition, const char* tile, const char* missing,
                             const QString& refusal) {
            QTest::newRow(name) << edition << QString::fromUtf8(tile) << QString::fromLatin1(missing)
                                << refusal;
        };
        row("Brask FM", HtnEdition::Brask, "FM", "fm_freq", fm);
        row("Obel Phát FM", HtnEdition::Obel, "Phát FM", "fm_freq", fm);
        row("Obel Xóa audio", HtnEdition::Obel, "Xóa audio", "file_server_path", file);
        // Both of Obel's deletes depend on the file address, the FM one included, so the row
        // leaves out the path and not the frequency.
        row("Obel Xóa FM", HtnEdition::Obel, "Xóa FM", "file_server_path", file);
        row("Sarn Phát 3 Video", HtnEdition::Sarn, "Phát 3 Video", "file_server_path", file);
        row("Sarn Xóa Tất cả", HtnEdition::Sarn, "Xóa Tất cả", "file_server_path", file);
        for (HtnEdition edition : { HtnEdition::Brask, HtnEdition::Obel, HtnEdition::Sarn })
            row(QByteArray(facts(edition).name).append(" Bật").constData(), edition, "Bật",
                "streamback_duration", streamback);
    }
    void tilesRefuseWithoutTheirOtherValue()
    {
        QFETCH(HtnEdition, edition);
        QFETCH(QString, tile);
        QFETCH(QString, missing);
        QFETCH(QString, refusal);
        // The last branch takes any other name as the streamback duration, so a row with a new
        // setting needs a branch of its own.
        QVERIFY(start(edition, [&missing](AppSetting& s) {
            if (missing == QLatin1String("fm_freq"))
                s.fm_freq = 0;
            else if (missing == QLatin1String("file_server_path"))
                s.file_server_path.clear();
            else
                s.streamback_duration = 0;
        }));
        f.platform->acceptMessages(QStringLiteral("chan-1"));
        f.knowTheDevice();
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        // The request has been seen but its reply may still be on the way. Once it is handled, the
        // missing setting is the reason left for a refusal.
        QTest::qWait(300);
        // Counted after opening, because the page may have written texts of its own while it
        // loaded.
        const qsizetype before = f.messages.size();
        tapTile(page, tile);
        QTRY_COMPARE(f.messages.size(), before + 1);
        QCOMPARE(f.lastMessage(), refusal);
        QTest::qWait(300);
        QVERIFY(messages().isEmpty());
        // Counted again after the wait: the refusal must not be followed by a second text, such as
        // a "success".
        QCOMPARE(f.messages.size(), before + 1);
    }

    // Brask: "Phát", "FM" and "Xóa" carry versions 1, 2, 3 and 3; "Xóa" is two deletes, each
    // followed by a streamback stop, with the identity's key to its first channel.
    void braskShowsCountTheirVersion()
    {
        QVERIFY(start(HtnEdition::Brask));
        // The platform is given no bootstrap record here; Brask sends with the identity's own key
        // and channel.
        f.platform->acceptMessages(QStringLiteral("chan-1"));
        V3FamilyPageBody* page = f.openRead(HtnEdition::Brask);
        QVERIFY(page);
        tapTile(page, QStringLiteral("Phát"));
        // Must succeed before first() is called, which needs a non-empty list.
        QVERIFY(f.platform->waitForMessages(1));
        const FakeHttpRequest play = messages().first();
        QCOMPARE(play.path, FakeIotPlatform::messagePath(QStringLiteral("chan-1")));
        QCOMPARE(play.header("Authorization"), QByteArray("key-1"));
        QCOMPARE(name(play), code(kDevice, 16));
        // Brask's payload is an array holding one show. Action 1 plays it, and the deletes further
        // down carry action 4.
        QCOMPARE(integer(FakeIotPlatform::payload(play).at(0), "action"), 1);
        QCOMPARE(integer(FakeIotPlatform::payload(play).at(0), "version"), 1);

        tapTile(page, QStringLiteral("FM"));
        QVERIFY(f.platform->waitForMessages(2));
        const OrderedJson fm = FakeIotPlatform::payload(messages().at(1)).at(0);
        QCOMPARE(integer(fm, "show_id"), 11111);
        QCOMPARE(integer(fm, "version"), 2);

        tapTile(page, QStringLiteral("Xóa"));
        // Two messages from the earlier taps plus two deletes and two stops make six.
        QVERIFY(f.platform->waitForMessages(6));
        QTest::qWait(300);
        QCOMPARE(messages().size(), 6);
        QList<int> deleted;
        int stops = 0;
        // Skips the two earlier messages and sorts the other four by name, so the test does not
        // depend on how deletes and stops interleave.
        for (const FakeHttpRequest& m : messages().mid(2)) {
            if (name(m) == code(kDevice, 18)) {
                ++stops;
                QCOMPARE(integer(FakeIotPlatform::command(m), "t"), 0);
                QCOMPARE(FakeIotPlatform::payload(m).at("cmd").get<int>(), 2);
                continue;
            }
            QCOMPARE(name(m), code(kDevice, 16));
            const OrderedJson del = FakeIotPlatform::payload(m).at(0);
            QCOMPARE(integer(del, "action"), 4);
            // Both deletes come from one tap and share its version.
            QCOMPARE(integer(del, "version"), 3);
            deleted << int(integer(del, "show_id"));
        }
        QCOMPARE(stops, 2);
        // The deletes may arrive in either order.
        std::sort(deleted.begin(), deleted.end());
        QCOMPARE(deleted, QList<int>({ 11111, 33333 }));
        // The page holds the next version to use: from 1, three taps lead to 4, although four show
        // messages went out.
        QCOMPARE(page->showVersion(), 4);
        // One "success" for each of the six messages, stops included.
        QTRY_COMPARE(int(f.messages.count(QStringLiteral("success"))), 6);
    }

    // Obel: the national audio and FM shows and their deletes, to the bootstrap record's first
    // channel with its key; the audio show's production time is the command's "t".
    void obelNationalCommands()
    {
        QVERIFY(start(HtnEdition::Obel));
        f.knowTheDevice();
        V3FamilyPageBody* page = f.openRead(HtnEdition::Obel);
        QVERIFY(page);
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        // Obel's key comes with the bootstrap reply. A tap before it is handled would be refused
        // for lack of a key and channel.
        QTest::qWait(300);

        tapTile(page, QStringLiteral("Phát Audio"));
        QVERIFY(f.platform->waitForMessages(1));
        const FakeHttpRequest audio = messages().first();
        QCOMPARE(audio.path, FakeIotPlatform::messagePath(kBootChannel));
        // The identity's key is "key-1", so this match shows which of the two sources was used.
        QCOMPARE(audio.header("Authorization"), kBootKey.toUtf8());
        QCOMPARE(name(audio), code(kDevice, 16));
        // The payload is the show object itself, not an array as in Brask's shows.
        const OrderedJson audioShow = FakeIotPlatform::payload(audio);
        QCOMPARE(text(audioShow, "BanTinID"), QStringLiteral("test-audio"));
        QCOMPARE(text(audioShow, "NoiDung"), QStringLiteral("http://127.0.0.1/test.mp3"));
        QCOMPARE(text(audioShow, "ThoiLuong"), QStringLiteral("00:00:29"));
        const qint64 t = integer(FakeIotPlatform::command(audio), "t");
        QVERIFY(t > 0);
        // The command and its show must carry the same time value; the check against zero above
        // keeps two unset values from matching.
        QCOMPARE(integer(audioShow, "ThoiGianSanXuat"), t);

        tapTile(page, QStringLiteral("Phát FM"));
        QVERIFY(f.platform->waitForMessages(2));
        const OrderedJson fmShow = FakeIotPlatform::payload(messages().at(1));
        QCOMPARE(name(messages().at(1)), code(kDevice, 16));
        QCOMPARE(text(fmShow, "BanTinID"), QStringLiteral("test-fm"));
        // 88.3 from the settings, times 1000.
        QCOMPARE(text(fmShow, "NoiDung"), QStringLiteral("88300"));

        tapTile(page, QStringLiteral("Xóa audio"));
        QVERIFY(f.platform->waitForMessages(3));
        QCOMPARE(name(messages().at(2)), code(kDevice, 22));
        // A delete names its show by the same id the show was sent with as "BanTinID".
        QCOMPARE(
            text(FakeIotPlatform::payload(messages().at(2)), "LichPhatID"), QStringLiteral("test-audio"));
        tapTile(page, QStringLiteral("Xóa FM"));
        QVERIFY(f.platform->waitForMessages(4));
        QCOMPARE(name(messages().at(3)), code(kDevice, 22));
        QCOMPARE(text(FakeIotPlatform::payload(messages().at(3)), "LichPhatID"), QStringLiteral("test-fm"));
        for (const FakeHttpRequest& m : messages())
            QCOMPARE(m.header("Authorization"), kBootKey.toUtf8());
        QTRY_COMPARE(int(f.messages.count(QStringLiteral("success"))), 4);
        // Obel's national shows are told apart by their ids, and the version counter does not
        // move.
        QCOMPARE(page->showVersion(), 1);
    }

    // Sarn: the full-screen show of the test file; the three-zone show refused until the sample
    // is configured, then zones 3, 1, 2 with the presigned links, whose signatures no log line
    // shows; the delete-all.
    void sarnNationalCommands()
    {
        QVERIFY(start(HtnEdition::Sarn));
        f.knowTheDevice();
        V3FamilyPageBody* page = f.openRead(HtnEdition::Sarn);
        QVERIFY(page);
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        QTest::qWait(300);

        // Has to come before the sample links are set below, while the deployment still has none.
        tapTile(page, QStringLiteral("Phát 3 Video"));
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("fail sample not configured"));
        QTest::qWait(300);
        QVERIFY(messages().isEmpty());

        tapTile(page, QStringLiteral("Phát 1 Video"));
        QVERIFY(f.platform->waitForMessages(1));
        const FakeHttpRequest one = messages().first();
        QCOMPARE(one.path, FakeIotPlatform::messagePath(kBootChannel));
        QCOMPARE(one.header("Authorization"), kBootKey.toUtf8());
        QCOMPARE(name(one), code(kDevice, 16));
        const OrderedJson oneZone = FakeIotPlatform::payload(one);
        // "0" marks the single full-screen zone here; the three-zone show below carries "1".
        QCOMPARE(text(oneZone, "PhanVungManHinh"), QStringLiteral("0"));
        QCOMPARE(
            text(oneZone.at("DanhSachBanTin").at(0), "NoiDung"), QStringLiteral("http://127.0.0.1/test.mp3"));
        // Sarn's time sits in the bulletin item, not at the top of the payload as in Obel's audio
        // show.
        QCOMPARE(integer(oneZone.at("DanhSachBanTin").at(0), "ThoiGianSanXuat"),
            integer(FakeIotPlatform::command(one), "t"));

        // Presigned links with lower-case escapes, "%7e", "+", a raw space and several values.
        const QString links[] = {
            QStringLiteral("http://127.0.0.1:9/first.mp4?X-Amz-Credential=AKIAFIRST%2f20240501%2fap-1"
                           "&X-Amz-Date=20240501T101112Z&X-Amz-Signature=5ig%7efirst"),
            QStringLiteral("http://127.0.0.1:9/sample image.png?X-Amz-Credential=AKIAIMAGE%2fzz"
                           "&X-Amz-Signature=5ig+image 7w0%7e"),
            QStringLiteral("http://127.0.0.1:9/second.mp4?tok=t0k%2fsecond&X-Amz-Expires=86399"
                           "&X-Amz-Signature=%2b5ig%2fsecond"),
        };
        // Set while the page is open: the next tap must pick the links up without the page being
        // reopened.
        f.deployment->set(QStringLiteral("sarn_sample/first_video_url"), links[0]);
        f.deployment->set(QStringLiteral("sarn_sample/image_url"), links[1]);
        f.deployment->set(QStringLiteral("sarn_sample/second_video_url"), links[2]);
        for (const QString& link : links)
            f.secrets << queryForms(link);
        tapTile(page, QStringLiteral("Phát 3 Video"));
        QVERIFY(f.platform->waitForMessages(2));
        // Index 1, because the refused tap at the start sent nothing.
        const FakeHttpRequest three = messages().at(1);
        QCOMPARE(name(three), code(kDevice, 16));
        const OrderedJson threeZone = FakeIotPlatform::payload(three);
        QCOMPARE(text(threeZone, "PhanVungManHinh"), QStringLiteral("1"));
        const OrderedJson items = threeZone.at("DanhSachBanTin");
        QCOMPARE(int(items.size()), 3);
        // Zone and index into links, in the order sent: the first video goes to zone 3, the image
        // to zone 1 and the second video to zone 2.
        const std::pair<const char*, int> zones[] = { { "3", 0 }, { "1", 1 }, { "2", 2 } };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(text(items.at(i), "VungPhat"), QString::fromLatin1(zones[i].first));
            // Compared character for character: a link whose "%2f" became "%2F" or whose raw space
            // became "%20" would fail.
            QCOMPARE(text(items.at(i), "NoiDung"), links[zones[i].second]);
            QCOMPARE(integer(items.at(i), "ThoiGianSanXuat"), integer(FakeIotPlatform::command(three), "t"));
        }
        // The log line names each link by its scheme, host and path; the fixture finds no form of
        // any query or value in the log (stopCheckingSecrets).
        const QStringList sent = f.log->lines().filter(QStringLiteral("SEND MESSAGE: [{"));
        // One line for the one-video show and one for the three-video show. The count is taken
        // before the delete-all is tapped, so its line cannot come into it.
        QCOMPARE(sent.size(), 2);
        // The mask replaces everything after the "?", while the path stays as configured, raw
        // space included.
        for (const char* kept : { "http://127.0.0.1:9/first.mp4?********",
                 "http://127.0.0.1:9/sample image.png?********", "http://127.0.0.1:9/second.mp4?********" })
            QVERIFY2(sent.last().contains(QString::fromLatin1(kept)), qPrintable(sent.last()));
        // Also checked in cleanup(), but a leak found here points to the links just sent.
        QCOMPARE(f.leakedSecrets(), QStringList());

        tapTile(page, QStringLiteral("Xóa Tất cả"));
        QVERIFY(f.platform->waitForMessages(3));
        QCOMPARE(name(messages().at(2)), code(kDevice, 23));
        QCOMPARE(text(FakeIotPlatform::payload(messages().at(2)), "LichPhatID"), QStringLiteral("Zone1"));
        // The full-screen show, the three-zone show and the delete-all; the refused first tap adds
        // none.
        QTRY_COMPARE(int(f.messages.count(QStringLiteral("success"))), 3);
    }

    // Obel takes its key from the bootstrap record of the device shown: a record without a
    // channel gives none (where no check gave one before: the holder outlives the pages, so the
    // case starts it empty), the identity of another device leaves it none, and nothing goes out.
    void obelRefusesWithoutItsOwnKey_data()
    {
        QTest::addColumn<bool>("anotherDevice");
        QTest::newRow("bootstrap record without channels") << false;
        QTest::newRow("identity of another device") << true;
    }
    void obelRefusesWithoutItsOwnKey()
    {
        QFETCH(bool, anotherDevice);
        IotKeys::process().clear();
        QVERIFY(start(HtnEdition::Obel));
        f.knowTheDevice();
        f.platform->acceptMessages(QStringLiteral("chan-1"));
        // Replaces the record knowTheDevice() set with one that has the same key and no channels:
        // a key alone must not be enough to send.
        if (!anotherDevice)
            f.platform->setBootstrap(kDevice,
                FakeHttpReply::json(
                    200, FakeIotPlatform::bootstrapBody(QStringLiteral("thing-b"), kBootKey, {})));
        V3FamilyPageBody* page = f.openRead(HtnEdition::Obel);
        QVERIFY(page);
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        QTest::qWait(300);
        if (anotherDevice) {
            // Copies the sample identity and changes just the id, so its own key and channel
            // remain. The platform takes commands on "chan-1", yet the page must not fall back to
            // them.
            OrderedJson other = decodeJsonObject(FakeV3Device::sampleInfo());
            other["tarnId"] = "V3TEST0002";
            f.device->setResource("/index.json", encodeJson(other));
            // The page keeps showing the first device until its information is read again.
            refreshOf(page, QStringLiteral(">>>Thông tin"))->click();
            QTRY_COMPARE(page->state().tarnId, QStringLiteral("V3TEST0002"));
            // Unknown to the platform: registered, then checked once more, without a key.
            QTRY_COMPARE(f.platform->bootstrapRequests().size(), 3);
            QCOMPARE(f.platform->bootstrapRequests().last().path,
                FakeIotPlatform::bootstrapPath(QStringLiteral("V3TEST0002")));
            QTest::qWait(200);
        }
        // The deletes need the key as much as the shows do. In the second row the page had a
        // working key for the first device, so these refusals show that it is not carried over.
        for (const QString& tile : { QStringLiteral("Phát Audio"), QStringLiteral("Phát FM"),
                 QStringLiteral("Xóa audio"), QStringLiteral("Xóa FM") }) {
            const int before = int(f.messages.size());
            tapTile(page, tile);
            QTRY_COMPARE(f.messages.size(), before + 1);
            QCOMPARE(f.lastMessage(), QStringLiteral("fail thingKey, channel empty"));
        }
        QTest::qWait(300);
        QVERIFY(messages().isEmpty());
    }

    // The bulletin button: Brask and Obel above the STREAMBACK box, a dialog that sends its
    // bulletin to the device shown; Sarn's below the box, in its own colour, whose dialog sends
    // nothing. The add-media dialog writes "CALL API" as it opens, Brask's excepted.
    void bulletinButton_data() { editionRows(); }
    void bulletinButton()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(start(edition));
        f.platform->acceptMessages(QStringLiteral("chan-1"));
        f.knowTheDevice();
        // Works on the fixture's admin server and has to stay in scope while the dialog reads its
        // media.
        FakeMediaLibrary library(*f.admin);
        bulletin_steps::stockOneFile(library);
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        QTest::qWait(300);

        const bool sarn = edition == HtnEdition::Sarn;
        const QString caption = sarn ? QStringLiteral("bản tin") : QStringLiteral("bản tin\ntheo lịch");
        QAbstractButton* button = gui_find::button(page, caption);
        QVERIFY(button);
        // The other edition's caption must be absent, so a page showing both buttons fails.
        QVERIFY(
            !gui_find::button(page, sarn ? QStringLiteral("bản tin\ntheo lịch") : QStringLiteral("bản tin")));
        QCOMPARE(button->size(), QSize(100, 40));
        QLabel* box = gui_find::label(page, QStringLiteral("STREAMBACK"));
        QVERIFY(box);
        // The button and the label may have different parents, so both positions are mapped to the
        // page before they are compared.
        const int buttonY = button->mapTo(page, QPoint()).y();
        const int boxY = box->mapTo(page, QPoint()).y();
        QVERIFY2(sarn ? buttonY > boxY : buttonY < boxY,
            qPrintable(QStringLiteral("%1 %2").arg(buttonY).arg(boxY)));
        if (sarn) {
            const QImage drawn = button->grab().toImage();
            // A point near the top edge, halfway across, where the fill shows and the caption does
            // not cover it.
            QCOMPARE(drawn.pixelColor(drawn.width() / 2, 3).rgb(), QColor(0xFF01498D).rgb());
        }

        // Counts the lines that are exactly this text. The difference is checked later, so lines
        // written while the page opened do not matter.
        const qsizetype calls = f.log->lines().count(QStringLiteral("CALL API"));
        tap(page, caption);
        bulletin_steps::composeAndConfirm(f.app.get());
        // A failed check inside the helper returns from the helper alone; without this the test
        // would go on with a dialog in an unknown state.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(
            f.log->lines().count(QStringLiteral("CALL API")) - calls, edition == HtnEdition::Brask ? 0 : 1);
        if (sarn) {
            QTRY_COMPARE(f.lastMessage(),
                QStringLiteral("bản tin không được gửi: Sarn không hỗ trợ bản tin theo lịch"));
            // The dialog closes even though its bulletin was refused.
            QTRY_VERIFY(!bulletin_steps::topDialog(f.app.get()));
            QTest::qWait(500);
            QVERIFY(messages().isEmpty());
            return;
        }
        QVERIFY(f.platform->waitForMessages(1));
        const FakeHttpRequest sent = messages().first();
        QCOMPARE(name(sent), code(kDevice, 16));
        QCOMPARE(sent.header("Authorization"),
            edition == HtnEdition::Brask ? QByteArray("key-1") : kBootKey.toUtf8());
        // A bulletin travels as an array with one show for Obel too, unlike its national shows.
        const OrderedJson show = FakeIotPlatform::payload(sent).at(0);
        // "show_info" holds the bulletin as JSON in Base64, so it is decoded before its fields can
        // be read.
        const OrderedJson bulletin = decodeJsonObject(
            QByteArray::fromBase64(QByteArray::fromStdString(show.at("show_info").get<std::string>())));
        QCOMPARE(text(bulletin, "summary"), QStringLiteral("Bản tin sáng"));
        QCOMPARE(integer(bulletin.at("files").at(0), "id"), 12);
        QTRY_COMPARE(int(f.messages.count(QStringLiteral("success"))), 1);
    }
};

QTEST_MAIN(TestHtnCommands)
#include "test_htn_commands.moc"
