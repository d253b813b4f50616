// The three edition pages against the fake device on 127.0.0.2: the routes, their titles and
// the reads and polls, the registration after the identity, the settings each edition follows,
// Obel's preset radios, and each page drawn on the fake device's records.

#include "htn_page_fixture.h"

#include "widgets/buttons.h"
#include "widgets/plain_label.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QRadioButton>
#include <QUrlQuery>

using namespace htn_page_test;

namespace {

// The visible label whose text begins with `prefix`, if any.
QLabel* labelStartingWith(const QWidget* page, const QString& prefix)
{
    // findChildren returns hidden labels too, so visibility is tested before the text; a page that
    // draws no such label yields null, and a caller must check before it dereferences.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(prefix))
            return label;
    return nullptr;
}

// Filters the admin server's recorded requests anew at each call, so inside QTRY_COMPARE each
// retry sees the posts that have arrived since the last one.
QList<FakeHttpRequest> registrations(const FakeHttpServer& admin)
{
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest& r : admin.requests())
        if (r.method == "POST" && r.path == "/admin/devices")
            found << r;
    return found;
}

} // namespace

// One fixture serves the whole run, so each test starts it for its edition before touching the
// device, the page or the platform. A test with a `_data` slot runs once per row, with its own
// start.
class TestHtnPage : public QObject {
    Q_OBJECT
    HtnFixture f;

private slots:
    // Runs once, before the first test, so the pages are measured in the application's theme; the
    // cast holds because QTEST_MAIN creates a QApplication for a widgets test.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    // Called after each test row, including one that a failed QVERIFY left early.
    void cleanup() { f.stopCheckingSecrets(); }

    // A value 100,000 characters long shows its start, bounded as every device text.
    void longValuesShowTheirStart_data()
    {
        // Column names and types must match the QFETCH lines of the test. Each row names the
        // resource that carries the member, so Sarn's row alters /about.json where the others
        // alter /index.json.
        QTest::addColumn<HtnEdition>("edition");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("member");
        QTest::newRow("Brask tarnId") << HtnEdition::Brask << QByteArray("/index.json") << "tarnId";
        QTest::newRow("Obel version") << HtnEdition::Obel << QByteArray("/index.json") << "version";
        QTest::newRow("Sarn wanInfo") << HtnEdition::Sarn << QByteArray("/about.json") << "wanInfo";
    }
    void longValuesShowTheirStart()
    {
        QFETCH(HtnEdition, edition);
        QFETCH(QByteArray, path);
        QFETCH(QString, member);
        QVERIFY(f.start(edition));
        // The repeated letter takes several bytes in UTF-8, so a cut counted in bytes would not
        // give the text that `value.left` expects.
        const QString value = QStringLiteral("V3TEST0001") + QStringLiteral("ệ").repeated(100000);
        // The record is altered in place and handed back before the page opens, so the first read
        // already brings the long value and all other members stay as the fake device has them.
        nlohmann::ordered_json record = nlohmann::ordered_json::parse(f.device->resource(path).toStdString());
        record[member.toStdString()] = value.toStdString();
        f.device->setResource(path, QByteArray::fromStdString(record.dump()));
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        // The ellipsis straight after the first kShownChars characters proves where the cut lies.
        // The loop below then holds each label of the page, hidden ones too, to that length plus
        // one for the ellipsis.
        QTRY_VERIFY(labelStartingWith(page, value.left(shown_text::kShownChars) + QStringLiteral("…")));
        for (const QLabel* label : page->findChildren<QLabel*>())
            QVERIFY(label->text().size() <= shown_text::kShownChars + 1);
    }

    // Each route: its title and tester label; nothing for 3 s, then the five reads;
    // class-D and player every 5 s from the opening; no health check; nothing once it has gone.
    void readsPollsAndSilenceAfterLeaving_data() { editionRows(); }
    void readsPollsAndSilenceAfterLeaving()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(f.start(edition));
        // Started before the page opens, so the elapsed time is never less than the page's age and
        // a read on schedule cannot seem too early. The lower bounds used below, 2900, 4900 and
        // 9900 ms, leave 100 ms of slack under 3, 5 and 10 s.
        QElapsedTimer clock;
        clock.start();
        V3FamilyPageBody* page = f.openPage(edition);
        QVERIFY(page);
        QCOMPARE(f.app->router()->location(), QString::fromLatin1(facts(edition).location));
        QVERIFY(gui_find::label(page, QString::fromUtf8(facts(edition).title)));
        // Null for Brask, which draws no tester label; the null itself is what that branch checks.
        QLabel* tester = labelStartingWith(page, QStringLiteral("Tester: "));
        if (edition == HtnEdition::Brask) {
            QVERIFY(!tester);
        } else {
            QVERIFY(tester);
            QCOMPARE(tester->text(), QStringLiteral("Tester: dorvik"));
        }
        const bool radios = edition == HtnEdition::Obel;
        // The pointer is turned into found or not found, so one loop proves that Obel has all
        // three radios and that the other editions have none of them.
        for (const QString& preset :
            { QStringLiteral("Quilla"), QStringLiteral("Morvan"), QStringLiteral("Kestal") })
            QCOMPARE(bool(radio(page, preset)), radios);
        if (radios)
            QVERIFY(radio(page, QStringLiteral("Quilla"))->isChecked());

        // Two seconds fall well inside the silent three, so a single request by now is a failure;
        // the wait that follows allows six more seconds for the first read.
        QTest::qWait(2000);
        QCOMPARE(f.deviceRequests(), 0);
        QVERIFY(f.device->waitForPath("/index.json", 1, 6000));
        QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
        checkFirstReads(*f.device);
        // A failed check inside a helper returns from the helper alone. Without this test the
        // function would go on and report later failures that merely follow from the first.
        if (QTest::currentTestFailed())
            return;
        // The first polls come at about 5 s, counted from the opening and not from the first reads
        // at 3 s; a poll timer started by those reads would bring them at about 8 s.
        for (const QByteArray path : { "/classd.json", "/player.json" }) {
            QVERIFY2(f.device->waitForPath(path, 1, 4000), path.constData());
            QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        }
        // A second request near 10 s shows that the timer repeats. The waits are upper limits, and
        // the clock check after them is the lower one.
        QVERIFY(f.device->waitForPath("/classd.json", 2, 7000));
        QVERIFY(f.device->waitForPath("/player.json", 2, 2000));
        QVERIFY(clock.elapsed() >= 9900);
        // Ten seconds in, each of the five reads still stands at one request, so the polls repeat
        // none of them.
        for (const QByteArray& path : kFirstReads)
            QCOMPARE(f.device->requestsTo(path).size(), 1);
        QVERIFY(f.device->requestsTo("/api/health").isEmpty());
        // The player record of the edition reaches the line.
        QTRY_VERIFY(shows(page, QStringLiteral("đang phát bản tin: playing fm: off slience: no")));

        // The count is taken after leaving, so requests made until then do not matter. The 5.5 s
        // wait is longer than the 5 s poll period, so a timer still running would add at least one
        // request.
        QVERIFY(f.leave());
        const int before = f.deviceRequests();
        QTest::qWait(5500);
        QCOMPARE(f.deviceRequests(), before);
    }

    // The registration after the identity read: Brask takes any 200 of the check as known and
    // registers nothing; Obel and Sarn register an unknown device and check it once more.
    void registrationAfterTheIdentity_data() { editionRows(); }
    void registrationAfterTheIdentity()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(f.start(edition));
        // Set before the page opens, because the check follows the first identity read. The body
        // is an empty object, so the status alone makes Brask take the device as known.
        if (edition == HtnEdition::Brask)
            f.platform->setBootstrap(kDevice, FakeHttpReply::json(200, "{}"));
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        // The check goes out some time after the identity read, so the list must be seen filled
        // before `first()` is called; on an empty list that call is invalid.
        QTRY_VERIFY(!f.platform->bootstrapRequests().isEmpty());
        const FakeHttpRequest check = f.platform->bootstrapRequests().first();
        QCOMPARE(check.path, FakeIotPlatform::bootstrapPath(kDevice));
        QCOMPARE(check.header("Authorization"), QByteArray("123456"));
        if (edition == HtnEdition::Brask) {
            QTRY_VERIFY(f.messages.contains(QStringLiteral("thiết bị đã được thêm lên hệ thống")));
            QCOMPARE(toastText(page), QStringLiteral("thiết bị đã được thêm lên hệ thống"));
            // That nothing is sent can only be seen by waiting: half a second after the message, a
            // registration or a second check would have been recorded.
            QTest::qWait(500);
            QVERIFY(registrations(*f.admin).isEmpty());
            QCOMPARE(f.platform->bootstrapRequests().size(), 1);
        } else {
            // Waits in the order of the flow: first the registration with the admin server, then
            // the second check with the platform. The last wait shows that this second check leads
            // to no further registration.
            QTRY_COMPARE(registrations(*f.admin).size(), 1);
            QCOMPARE(decodeJsonObject(registrations(*f.admin).first().body).at("ext_id").get<std::string>(),
                kDevice.toStdString());
            QTRY_COMPARE(f.platform->bootstrapRequests().size(), 2);
            QCOMPARE(f.platform->bootstrapRequests().last().path, FakeIotPlatform::bootstrapPath(kDevice));
            QTest::qWait(300);
            QVERIFY(!f.messages.contains(QStringLiteral("thiết bị đã được thêm lên hệ thống")));
            QCOMPARE(registrations(*f.admin).size(), 1);
        }
    }

    void stepThreeWaitsForTheRefreshedStatus_data() { editionRows(); }
    // The slot has the same name as the shared helper, so the helper is called with its namespace;
    // unqualified, the name would find this member function instead.
    void stepThreeWaitsForTheRefreshedStatus()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(f.start(edition));
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        v3_page_test::stepThreeWaitsForTheRefreshedStatus(page, *f.device, QStringLiteral(">>>Trạng Thái"));
    }

    // Brask and Obel follow the stored settings while open; Sarn reads them once, when it opens,
    // and shows its address plain.
    void settingsFollowedOrReadOnce_data() { editionRows(); }
    void settingsFollowedOrReadOnce()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(f.start(edition));
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        QCOMPARE(page->setting().tester, QStringLiteral("dorvik"));
        // The label is found by its exact address while the page is open; its font then tells the
        // editions apart, 25 pixels and thin for Sarn, 30 and extra light for the others.
        QLabel* address = gui_find::label(page, f.device->baseUrl());
        QVERIFY(address);
        if (edition == HtnEdition::Sarn) {
            QCOMPARE(address->font().pixelSize(), 25);
            QCOMPARE(address->font().weight(), QFont::Thin);
            QCOMPARE(address->textFormat(), Qt::PlainText);
        } else {
            QCOMPARE(address->font().pixelSize(), 30);
            QCOMPARE(address->font().weight(), QFont::ExtraLight);
            QVERIFY(!addressGreen(page, f.device->baseUrl()));
        }

        // Stored while the page is open, so the page can learn of it only by following the
        // settings.
        f.storeSetting([](AppSetting& s) { s.tester = QStringLiteral("vikdor"); });
        if (edition == HtnEdition::Sarn) {
            // Gives a change time to arrive before the old tester is checked. Leaving and opening
            // again makes a new page, so `page` is replaced before the shared check below reads
            // it.
            QTest::qWait(600);
            QCOMPARE(page->setting().tester, QStringLiteral("dorvik"));
            QCOMPARE(labelStartingWith(page, QStringLiteral("Tester: "))->text(),
                QStringLiteral("Tester: dorvik"));
            QVERIFY(f.leave());
            page = f.openPage(edition);
            QVERIFY(page);
        }
        // Reached by the still open Brask and Obel pages and by Sarn's second page. Brask is left
        // out of the label check, as its missing label would be dereferenced as null.
        QTRY_COMPARE(page->setting().tester, QStringLiteral("vikdor"));
        if (edition != HtnEdition::Brask)
            QTRY_COMPARE(labelStartingWith(page, QStringLiteral("Tester: "))->text(),
                QStringLiteral("Tester: vikdor"));
    }

    // "psim" and "esim" write the settings form with the link type read and the SIM 0 (physical)
    // or 1 (eSIM).
    void simToolsWriteTheirSim_data() { editionRows(); }
    void simToolsWriteTheirSim()
    {
        QFETCH(HtnEdition, edition);
        QVERIFY(f.start(edition));
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        // The link type is copied from the state in the next line, so the status must have been
        // read first; SIM 1 marks that it has. Copied earlier, the expected prefix could hold a
        // value the page has not yet received.
        QTRY_COMPARE(page->state().sim, qint64(1));
        const QByteArray linkType = "slTxType=" + QByteArray::number(page->state().txType);
        // The ampersands on both sides make the whole value match, not just its beginning. The
        // third step goes back to "psim", which shows that a tool writes its own SIM whatever was
        // written before.
        const std::pair<const char*, QByteArray> tools[]
            = { { "psim", "&slSim=0&" }, { "esim", "&slSim=1&" }, { "psim", "&slSim=0&" } };
        int written = 0;
        for (const auto& [tool, sim] : tools) {
            tap(page, QString::fromLatin1(tool));
            // The count rises with each tap, so `lastBody` is read after this tap's form has
            // arrived and not the previous one. With link type 2, "psim" must send a body
            // beginning `slTxType=2&slSim=0&`.
            QVERIFY(f.device->waitForPath("/settings.htm", ++written));
            QVERIFY2(lastBody(*f.device, "/settings.htm").startsWith(linkType + sim), tool);
        }
    }

    // Obel's radios: the chosen preset again writes nothing; another pushes its number and
    // writes its form, whose log line leaves the account out; a refused write keeps the radio on
    // the new choice; a preset not configured writes nothing.
    void presetRadiosWriteTheChosenPreset()
    {
        // Without Kestal's settings, so that its radio is there to choose but has nothing to
        // write.
        HtnObelPage* obel = openObelWithPresets(false);
        QVERIFY(obel);
        V3FamilyPageBody* page = obel;
        QList<int> pushed;
        // Declared after `pushed` and therefore destroyed before it, so the object given to the
        // subscription goes while the list the lambda refers to still exists.
        QObject listening;
        obel->bloc()->streamHtnSelect().listen(&listening, [&pushed](int preset) { pushed << preset; });

        // Quilla is the preset already chosen on opening, so this click changes nothing: no form
        // and no number pushed.
        radio(page, QStringLiteral("Quilla"))->click();
        QTest::qWait(400);
        QVERIFY(f.device->requestsTo("/index.htm").isEmpty());
        QVERIFY(pushed.isEmpty());

        radio(page, QStringLiteral("Morvan"))->click();
        QVERIFY(f.device->waitForPath("/index.htm"));
        // Compared without waiting: by the time the device has the form, the number must already
        // have been pushed.
        QCOMPARE(pushed, QList<int> { 2 });
        QCOMPARE(obel->selectedPreset(), 2);
        const FakeHttpRequest written = f.device->requestsTo("/index.htm").first();
        QCOMPARE(written.method, QByteArray("POST"));
        QCOMPARE(written.header("Authorization"), kBasic);
        // Morvan's token address is its configured base address with /oauth/token added; Quilla's,
        // checked further down, gets /cmsapi/api/oauth/token instead.
        QCOMPARE(formValue(written.body, QStringLiteral("txtApiServer")),
            QStringLiteral("https://morvan.test/oauth/token"));
        QCOMPARE(formValue(written.body, QStringLiteral("txtApiUser")), QStringLiteral("morvan-user"));
        QCOMPARE(formValue(written.body, QStringLiteral("txtApiPass")), QStringLiteral("morvan-pass"));
        QCOMPARE(
            formValue(written.body, QStringLiteral("txtMqttServer")), QStringLiteral("mqtt.morvan.test"));
        // openObelWithPresets sets a host but no port, so 1883 comes from the page's side.
        QCOMPARE(formValue(written.body, QStringLiteral("txtMqttPort")), QStringLiteral("1883"));
        QTRY_VERIFY(
            f.messages.contains(QStringLiteral("change connect info success, waiting device reboot")));
        QVERIFY(radio(page, QStringLiteral("Morvan"))->isChecked());
        // The line must begin with the server address, the form's first logged member, while the
        // two account members may not appear anywhere in the log, by name.
        QVERIFY(f.log->anyStartsWith(
            QStringLiteral("changeDeviceInfo {txtApiServer: https://morvan.test/oauth/token")));
        QVERIFY(!f.log->anyContains(QStringLiteral("txtApiUser")));
        QVERIFY(!f.log->anyContains(QStringLiteral("txtApiPass")));

        // Kestal has neither addresses nor account here.
        radio(page, QStringLiteral("Kestal"))->click();
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("fail preset not configured"));
        QTest::qWait(300);
        QCOMPARE(f.device->requestsTo("/index.htm").size(), 1);

        // Back to Quilla, which the device refuses: the radio stays on Quilla.
        f.device->script("POST", "/index.htm", FakeHttpReply::text(500, "busy"));
        radio(page, QStringLiteral("Quilla"))->click();
        QVERIFY(f.device->waitForPath("/index.htm", 2));
        QCOMPARE(formValue(f.device->requestsTo("/index.htm").last().body, QStringLiteral("txtApiServer")),
            QStringLiteral("https://quilla.test/cmsapi/api/oauth/token"));
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("fail busy 500"));
        // Each change of choice is pushed, whether its form was accepted, withheld or refused; the
        // first click on Quilla changed nothing and left no 1 at the start.
        QCOMPARE(pushed, (QList<int> { 2, 3, 1 }));
        QVERIFY(radio(page, QStringLiteral("Quilla"))->isChecked());
        QCOMPARE(obel->selectedPreset(), 1);
    }

    // A preset chosen through its accessible "Toggle", as a screen reader or any tool driving the
    // window chooses it, writes what a mouse click on it writes, once: Morvan, Kestal, Quilla,
    // and the chosen one again nothing. A choice the bloc pushes (the page's own) writes nothing.
    void presetsChosenByAnAssistiveToolWriteAsClicks()
    {
        HtnObelPage* obel = openObelWithPresets(true);
        QVERIFY(obel);
        V3FamilyPageBody* page = obel;
        QList<int> pushed;
        QObject listening;
        obel->bloc()->streamHtnSelect().listen(&listening, [&pushed](int preset) { pushed << preset; });

        // The page opens on Quilla and the walk ends there, so the second pass starts from the
        // same state as the first. The repeated last entry is the choice that must write nothing.
        const QList<std::pair<QString, int>> walk { { QStringLiteral("Morvan"), 2 },
            { QStringLiteral("Kestal"), 3 }, { QStringLiteral("Quilla"), 1 },
            { QStringLiteral("Quilla"), 1 } };
        // Indexed by `byTool`: 0 holds the bodies written by clicks, 1 those written through the
        // accessible action.
        QList<QByteArray> written[2];
        for (const bool byTool : { false, true }) {
            pushed.clear();
            for (const auto& [preset, value] : walk) {
                // Requests add up over both passes, so each step counts from where it began: the
                // clicks take the total from 0 to 3 and the tool from 3 to 6.
                const qsizetype before = f.device->requestsTo("/index.htm").size();
                // Read before the choice, since the choice itself moves `selectedPreset`; read
                // after it, each step would look like a repeat and be expected to write nothing.
                const bool again = obel->selectedPreset() == value;
                QVERIFY2(gui_find::choose(page, preset, byTool), qPrintable(preset));
                QTRY_VERIFY(radio(page, preset)->isChecked());
                if (!again)
                    QVERIFY2(f.device->waitForPath("/index.htm", int(before) + 1), qPrintable(preset));
                // Leaves time for a second form to arrive, so the exact count below catches a
                // choice written twice as well as a repeat that wrote at all.
                QTest::qWait(400);
                const QList<FakeHttpRequest> sent = f.device->requestsTo("/index.htm");
                QCOMPARE(sent.size(), before + (again ? 0 : 1));
                QCOMPARE(obel->selectedPreset(), value);
                if (!again)
                    written[byTool] << sent.last().body;
            }
            QCOMPARE(pushed, (QList<int> { 2, 3, 1 }));
        }
        // The bodies must agree byte for byte and in order; the addresses checked next show that
        // they are the right ones and not merely alike.
        QCOMPARE(written[1], written[0]);
        QCOMPARE(formValue(written[1].at(0), QStringLiteral("txtApiServer")),
            QStringLiteral("https://morvan.test/oauth/token"));
        // Of Kestal's two configured base addresses, the staging one goes into the form.
        QCOMPARE(formValue(written[1].at(1), QStringLiteral("txtApiServer")),
            QStringLiteral("https://staging.kestal.test/oauth/token"));
        QCOMPARE(formValue(written[1].at(2), QStringLiteral("txtApiServer")),
            QStringLiteral("https://quilla.test/cmsapi/api/oauth/token"));

        // The bloc's own choice shows and writes nothing.
        pushed.clear();
        const qsizetype before = f.device->requestsTo("/index.htm").size();
        // Comes from the bloc and not from the radio, while Quilla is chosen. The radio must move
        // to Morvan without answering: one 2 in `pushed`, not two, and no new form.
        obel->bloc()->sinkHtnSelect(2);
        QTRY_VERIFY(radio(page, QStringLiteral("Morvan"))->isChecked());
        QTest::qWait(400);
        QCOMPARE(f.device->requestsTo("/index.htm").size(), before);
        QCOMPARE(pushed, QList<int> { 2 });
    }

    // Each page drawn on the fake device's records. With TARN_SCREENSHOT naming a file, the page
    // is saved there.
    void drawsTheBraskPage() { drawsThePage(HtnEdition::Brask); }
    void drawsTheObelPage() { drawsThePage(HtnEdition::Obel); }
    void drawsTheSarnPage() { drawsThePage(HtnEdition::Sarn); }

private:
    // The Obel page, read, with Quilla's and Morvan's presets configured and, where asked,
    // Kestal's; every account one the log may not hold.
    HtnObelPage* openObelWithPresets(bool kestal)
    {
        // The accounts are put into the settings as the fixture starts, before there is a page.
        // Null on failure lets the callers stop with their own QVERIFY, which cannot return from a
        // function that has a result.
        if (!f.start(HtnEdition::Obel, [kestal](AppSetting& s) {
                s.setCredential(Credential::MorvanApiUser, QStringLiteral("morvan-user"));
                s.setCredential(Credential::MorvanApiPassword, QStringLiteral("morvan-pass"));
                if (kestal) {
                    s.setCredential(Credential::KestalApiUser, QStringLiteral("kestal-user"));
                    s.setCredential(Credential::KestalApiPassword, QStringLiteral("kestal-pass"));
                }
            }))
            return nullptr;
        // Added before the page opens, so the accounts are already listed when its first log lines
        // are written.
        f.secrets << QStringLiteral("morvan-user") << QStringLiteral("morvan-pass");
        QList<std::pair<const char*, const char*>> presets { { "quilla_base_url", "https://quilla.test" },
            { "quilla_mqtt_host", "mqtt.quilla.test" }, { "morvan_base_url", "https://morvan.test" },
            { "morvan_mqtt_host", "mqtt.morvan.test" } };
        if (kestal) {
            f.secrets << QStringLiteral("kestal-user") << QStringLiteral("kestal-pass");
            presets << std::pair { "kestal_staging_base_url", "https://staging.kestal.test" }
                    << std::pair { "kestal_registration_base_url", "https://register.kestal.test" }
                    << std::pair { "kestal_mqtt_host", "mqtt.kestal.test" };
        }
        // Written before openRead, so the page finds the presets when it opens. The cast after it
        // gives null both for a page that did not open and for one of another type.
        for (const auto& [key, value] : presets)
            f.deployment->set(QStringLiteral("obel_presets/") + QLatin1String(key), QLatin1String(value));
        return dynamic_cast<HtnObelPage*>(f.openRead(HtnEdition::Obel));
    }

    void drawsThePage(HtnEdition edition)
    {
        QVERIFY(f.start(edition));
        // A fixed window size, set before the page opens, so the layout checks below measure the
        // same arrangement on each run.
        f.app->resize(1280, 900);
        V3FamilyPageBody* page = f.openRead(edition);
        QVERIFY(page);
        // Both polled records must have been asked for before the texts are looked up, since the
        // IO, STREAMBACK and player lines may depend on them. Arrival at the device is not yet
        // drawing, hence the retries in the loop.
        QVERIFY(f.device->waitForPath("/classd.json", 1, 6000));
        QVERIFY(f.device->waitForPath("/player.json", 1, 2000));
        QStringList drawn { QString::fromUtf8(facts(edition).title), ">>>Thông tin", kDevice, "123456",
            ">>>Settings", ">>>Trạng Thái", ">>>ABOUT", ">>>3G/4G", "452040000000001", "IO1", "IO2",
            "STREAMBACK", "đang phát bản tin: playing fm: off slience: no", f.device->baseUrl() };
        for (const QString& text : drawn)
            QTRY_VERIFY2(shows(page, text), qPrintable(text));
        QVERIFY(!shows(page, QStringLiteral("không phát bản tin")));
        // Saved before the layout checks, so that a fault they find can be seen.
        QTest::qWait(100);
        // Grabs the scroll area's content widget and not its viewport, so the picture also holds
        // what lies below the window's edge.
        const QImage shot = page->findChild<QScrollArea*>()->widget()->grab().toImage();
        QVERIFY(!shot.isNull());
        // The same path serves all three editions, so when they run together the last one drawn
        // replaces the others; run a single slot to keep its picture.
        if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(path));
        // The captions of step 2 differ by edition: four tiles for Brask and Obel, three for Sarn.
        // "Bật" and "Tắt" are common to all and are added where needed.
        const QStringList tiles = edition == HtnEdition::Brask ? QStringList { "Phát", "Dừng", "FM", "Xóa" }
            : edition == HtnEdition::Obel ? QStringList { "Phát Audio", "Xóa audio", "Phát FM", "Xóa FM" }
                                          : QStringList { "Phát 1 Video", "Phát 3 Video", "Xóa Tất cả" };
        for (const QString& tile : tiles + QStringList { "Bật", "Tắt", "Bước 1", "Bước 3", "Bước 4" }) {
            QAbstractButton* button = gui_find::button(page, tile);
            QVERIFY2(button && button->isVisible(), qPrintable(tile));
        }
        // Every tile of step 2 inside the box, none over another, each word of its caption as
        // wide as the tile at most.
        QWidget* box = gui_find::label(page, QStringLiteral("Bước 2"))->parentWidget();
        // All the pointers are known to be good here, because the loop above has already stopped
        // the test at a missing or hidden button.
        QList<QAbstractButton*> inner;
        for (const QString& tile : tiles + QStringList { "Bật", "Tắt" })
            inner << gui_find::button(page, tile);
        for (int i = 0; i < inner.size(); ++i) {
            // mapTo gives the tile's corner in the box's own coordinates however deeply it is
            // nested, so it can be compared with the box's rectangle and with the other tiles.
            const QRect a(inner[i]->mapTo(box, QPoint()), inner[i]->size());
            QVERIFY2(box->rect().contains(a), qPrintable(inner[i]->text()));
            // A caption may break at its spaces, so its words are measured singly: "Phát 3 Video"
            // needs room for "Video", not for the whole line. A word exactly as wide as the tile
            // fails.
            for (const QString& word : inner[i]->text().split(QLatin1Char(' ')))
                QVERIFY2(inner[i]->fontMetrics().horizontalAdvance(word) < a.width(), qPrintable(word));
            // Starting at i + 1 compares each pair once and no tile with itself: six tiles make 15
            // pairs, Sarn's five make 10. Tiles that merely touch do not count as intersecting.
            for (int j = i + 1; j < inner.size(); ++j)
                QVERIFY2(!a.intersects(QRect(inner[j]->mapTo(box, QPoint()), inner[j]->size())),
                    qPrintable(inner[i]->text() + QStringLiteral(" / ") + inner[j]->text()));
        }
    }
};

// Supplies `main` and runs the slots in the order they are declared. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHtnPage)
#include "test_htn_page.moc"
