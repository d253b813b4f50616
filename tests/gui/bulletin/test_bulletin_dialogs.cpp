// The bulletin dialogs end to end in a stand-in page window: composing a bulletin, the play
// periods and the time picker, the media table and the add-media dialog against the fake
// administration server, the refusals, and a bloc that sends nothing.

#include "bloc/bulletin/bulletin_payload.h"
#include "bulletin_harness.h"
#include "fakes/fake_media_library.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/bulletin/dialog_picker_time_duration.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/media_library_browser.h"
#include "widgets/media_pager.h"
#include "widgets/paginated_data_table_custom.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <ctime>

using namespace gui_find;

namespace {

// tzset makes the C library read TZ again; setting the variable alone may leave the earlier zone
// in use.
void useZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Dereferences the result directly, so the parts given must form a valid date and time.
DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *DateTime::local(y, mo, d, h, mi, s);
}

// Size 48000 and checksum field 1234 are fixed here; the exact payload comparison expects these
// same numbers.
FakeMedia libraryItem(qint64 mid, const QString& name, qint64 type, qint64 duration, const QString& url)
{
    FakeMedia item;
    item.mid = mid;
    item.name = name;
    item.type = type;
    item.size = 48000;
    item.cs = 1234;
    item.duration = duration;
    item.url = url;
    return item;
}

} // namespace

// Each test gets a fresh set of fakes from init, then calls openHarness for the window and
// openRecord for the bulletin dialog. The helpers work on top(), the last overlay found, so the
// same press() reaches the record dialog, a dialog opened from it, or a picker over that,
// whichever is open last. Results are read from the fake bloc: messages holds the refusals and
// created the bulletins sent.
class TestBulletinDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void confirmingAtOpeningRefuses();
    void aMediaFromTheLibraryIsSentExactly();
    void periodsChipsAndModes();
    void periodDialogRefusesAndStores();
    void periodKindChosenAsAClick_data();
    void periodKindChosenAsAClick();
    void dateFieldsOpenThePicker_data();
    void dateFieldsOpenThePicker();
    void choiceChipsChosenAsAClick_data();
    void choiceChipsChosenAsAClick();
    void timePicker();
    void mediaTableRowsPagesAndActions();
    void aRowWithoutDurationEndsTheCount();
    void refusalsWeekdaysDatesAndSarn();
    void addMediaPagingEmptyAndSort();
    void dialogsCloseWhenTheBlocGoes();

private:
    // sends picks the fake bloc that accepts bulletins or the one that does not, deviceId is
    // passed on to the dialog, and logs sets its logsCallApi option.
    void openHarness(
        bool sends = true, std::optional<QString> deviceId = QStringLiteral("ENC1"), bool logs = true);
    QWidget* openRecord();
    // Null when no dialog is open, so pressObject, which uses the result at once, needs an open
    // dialog.
    QWidget* top() const
    {
        const QList<DialogOverlay*> open = window->findChildren<DialogOverlay*>();
        return open.isEmpty() ? nullptr : open.last();
    }
    QString lastMessage() const
    {
        return window->bloc->messages.isEmpty() ? QString() : window->bloc->messages.last();
    }
    // Counts stacked dialogs: 1 is the record dialog alone, 2 adds a dialog opened from it, and a
    // picker over the period dialog makes 3.
    int overlayCount() const { return int(window->findChildren<DialogOverlay*>().size()); }
    void press(const QString& text) { click(button(top(), text)); }
    void pressObject(const QString& name) { click(top()->findChild<QWidget*>(name)); }
    // Sets the time picker on screen to h:m:s and presses "ok".
    void pickTime(const QString& h, const QString& m, const QString& s);
    // Sets the period dialog's start (or stop) to h:m:00 through its time chip and the picker.
    void setPeriodTime(bool start, const char* h, const char* m);
    // Searches the whole window for a frame by its name, a period chip's being its text, such as
    // "08:00:00 đến 08:01:30".
    QWidget* chip(const QString& text) const { return named<QFrame>(window.get(), text); }
    PaginatedDataTableCustom* mediaTableOf(QWidget* dialog) const;
    QString cellText(PaginatedDataTableCustom* table, int row, int column) const;

    std::unique_ptr<TestHome> home;
    std::unique_ptr<DebugLogCapture> log;
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<FakeMediaLibrary> library;
    std::unique_ptr<BulletinHarness> window;
    // The time the dialogs see as the present. It is shared with the clock handed to them, so
    // assigning through the pointer moves time on under a dialog that is already open.
    std::shared_ptr<DateTime> now;
};

// The tool's look, for the screenshots too.
void TestBulletinDialogs::initTestCase()
{
    // The cast works because QTEST_MAIN creates a QApplication in a program built with Qt Widgets.
    startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestBulletinDialogs::init()
{
    // The expected epoch seconds and times of day hold for UTC+7, so the zone is fixed instead of
    // taken from the machine.
    useZone("Asia/Ho_Chi_Minh");
    // The private home comes first, so that what is created after it already sees the redirected
    // environment.
    home = std::make_unique<TestHome>();
    log = std::make_unique<DebugLogCapture>();
    server = std::make_unique<FakeHttpServer>();
    // The server must be listening before its base URL goes into the deployment file below, since
    // the tool reaches the fake through that address.
    QVERIFY(server->listen());
    library = std::make_unique<FakeMediaLibrary>(*server);
    library->items = FakeMediaLibrary::numbered(25);
    deployment = std::make_unique<TestDeployment>();
    deployment->set(QStringLiteral("servers/admin_base_url"), server->baseUrl());
    // The headers are static and would otherwise carry over from one test to the next.
    GlobalVariable::setHttpHeadersVirelAdmin({});
    // Dialogs open at 08:00:00 on 1 January 2026 unless a test moves the clock.
    now = std::make_shared<DateTime>(local(2026, 1, 1, 8, 0, 0));
}

void TestBulletinDialogs::cleanup()
{
    // The window goes first, because its dialogs and bloc may still be using the server. The
    // library was built on the server and goes before it, and the home, created first, goes last.
    window.reset();
    library.reset();
    server.reset();
    deployment.reset();
    log.reset();
    home.reset();
    // One test switches to Berlin and may stop there on a failed check, so the zone is set back
    // here as well.
    useZone("Asia/Ho_Chi_Minh");
}

void TestBulletinDialogs::openHarness(bool sends, std::optional<QString> deviceId, bool logs)
{
    bulletin::RecordDialogOptions options;
    options.logsCallApi = logs;
    // Captures the shared pointer, not the time, so each call reads the value the test set last.
    options.clock = [clock = now] { return *clock; };
    window = std::make_unique<BulletinHarness>(sends, deviceId, options);
    // The harness copies its size into GlobalVariable on each resize, so the dialogs find the
    // dimensions of a default-sized tool window there.
    window->resize(MyApp::defaultSize);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Returns null when the dialog is not up within about three seconds instead of failing by itself,
// so callers must check the result before using it.
QWidget* TestBulletinDialogs::openRecord()
{
    click(button(window.get(), QStringLiteral("bản tin\ntheo lịch")));
    // The dialog grows into view; its controls take presses once it stands.
    for (int waited = 0; waited < 3000 && !(top() && button(top(), QStringLiteral("Xác nhận"))); waited += 20)
        QTest::qWait(20);
    // Looked up again because the loop also ends on its time limit.
    return top() && button(top(), QStringLiteral("Xác nhận")) ? top() : nullptr;
}

void TestBulletinDialogs::pickTime(const QString& h, const QString& m, const QString& s)
{
    // The picker opens after the click that asked for it, so its hour field is waited for before
    // it is used.
    QTRY_VERIFY(field(top(), QStringLiteral("giờ")));
    field(top(), QStringLiteral("giờ"))->setText(h);
    field(top(), QStringLiteral("phút"))->setText(m);
    field(top(), QStringLiteral("giây"))->setText(s);
    // Taken before the press, so that exactly one overlay fewer shows the picker closed and the
    // dialog beneath it stayed.
    const int before = overlayCount();
    press(QStringLiteral("ok"));
    QTRY_COMPARE(overlayCount(), before - 1);
}

void TestBulletinDialogs::setPeriodTime(bool start, const char* h, const char* m)
{
    const QString chipName
        = start ? QStringLiteral("thời điểm bắt đầu phát bản tin") : QStringLiteral("thời điểm dừng time");
    click(named<QPushButton>(top(), chipName));
    pickTime(QString::fromLatin1(h), QString::fromLatin1(m), QStringLiteral("0"));
    // The button pads each part to two digits: "8" and "0" show as 08:00:00. Waiting for that text
    // lets the chosen time arrive in the dialog before the test goes on.
    const QString shown = QStringLiteral("%1:%2:00")
                              .arg(QString::fromLatin1(h).toInt(), 2, 10, QLatin1Char('0'))
                              .arg(QString::fromLatin1(m).toInt(), 2, 10, QLatin1Char('0'));
    QTRY_COMPARE(named<QPushButton>(top(), chipName)->text(), shown);
}

// Skips hidden tables and one placed directly in the library browser, leaving the bulletin's own
// table. Null means that no such table is shown, which a test uses to recognise an empty list.
PaginatedDataTableCustom* TestBulletinDialogs::mediaTableOf(QWidget* dialog) const
{
    for (auto* table : dialog->findChildren<PaginatedDataTableCustom*>())
        if (table->isVisible() && !table->parentWidget()->inherits("MediaLibraryBrowser"))
            return table;
    return nullptr;
}

// A cell is either a label itself or a widget containing one. A column past the end and a cell
// without a label both read as empty text.
QString TestBulletinDialogs::cellText(PaginatedDataTableCustom* table, int row, int column) const
{
    const QList<QWidget*> cells = table->rowWidgets(row);
    if (column >= cells.size())
        return QString();
    QWidget* cell = cells[column];
    if (auto* label = qobject_cast<QLabel*>(cell))
        return label->text();
    if (auto* label = cell->findChild<QLabel*>())
        return label->text();
    return QString();
}

void TestBulletinDialogs::confirmingAtOpeningRefuses()
{
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    QVERIFY(label(dialog, QStringLiteral("TẠO BẢN TIN")));
    // A tap outside does not close it.
    QTest::mouseClick(static_cast<QWidget*>(dialog), Qt::LeftButton, {}, QPoint(3, 3));
    press(QStringLiteral("Xác nhận"));
    // The name is checked before the duration: at opening both are missing, yet only this message
    // comes.
    QTRY_COMPARE(window->bloc->messages, QStringList { "chưa nhập tên bản tin" });
    QTRY_VERIFY(label(window.get(), QStringLiteral("chưa nhập tên bản tin")));
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("a"));
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:00")));
    press(QStringLiteral("Xác nhận"));
    // With a name given, the check moves on to the total, which is still 0 and so not above 5
    // seconds.
    QTRY_COMPARE(lastMessage(), QStringLiteral("thời lượng bản tin phải lớn hơn 5 giây"));
    QVERIFY(window->bloc->created.isEmpty());
    // Both refusals left the dialog open, with nothing created, so the technician can correct the
    // form.
    QCOMPARE(overlayCount(), 1);
    press(QStringLiteral("Hủy"));
    QTRY_COMPARE(overlayCount(), 0);
}

void TestBulletinDialogs::aMediaFromTheLibraryIsSentExactly()
{
    library->items
        = { libraryItem(12, QStringLiteral("sáng.mp3"), 1, 30, QStringLiteral("http://127.0.0.1/a.mp3")) };
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("Bản tin \"sáng\""));
    QTRY_VERIFY(named<QToolButton>(dialog, QStringLiteral("add 1")));
    // The opening form already has one row, and its "add 1" button opens the library for it.
    click(named<QToolButton>(dialog, QStringLiteral("add 1")));
    QVERIFY(server->waitForRequests(1));
    const MediaQuery query = MediaQuery::of(server->lastRequest());
    // The first search asks from offset 0 with no name and sends type -1.
    QCOMPARE(query.offset, QStringLiteral("0"));
    QCOMPARE(query.name, QString());
    QCOMPARE(query.type, QStringLiteral("-1"));
    // Logged because openHarness leaves logs on; the paging test turns it off and expects no such
    // line.
    QVERIFY(log->contains(QStringLiteral("CALL API")));
    QTRY_VERIFY(button(top(), QStringLiteral("sáng.mp3")));
    click(button(top(), QStringLiteral("sáng.mp3")));
    // Choosing a media closes the library dialog and leaves the record dialog. The request count
    // below stays at 1, so choosing did not fetch again.
    QTRY_COMPARE(overlayCount(), 1);
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));
    QCOMPARE(server->requestCount(), 1);

    *now = local(2026, 1, 1, 8, 0, 5);
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(overlayCount(), 0);
    QCOMPARE(window->bloc->created.size(), 1);
    const FakeBulletinBloc::Created sent = window->bloc->created.first();
    QCOMPARE(sent.deviceId, QStringLiteral("ENC1"));
    // The clock moved five seconds after opening, and the play time follows the moment of
    // confirming: 8 * 3600 + 5 = 28805.
    QCOMPARE(sent.record.ts, QList<qint64> { 28805 });
    QCOMPARE(sent.record.ds, QList<qint64> { 30 });
    QCOMPARE(sent.record.prio, 4);
    // All seven weekday bits set: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    QCOMPARE(sent.record.days, 127);
    // The payload is a JSON array, and the first element carries the bulletin as base64 text
    // holding a second JSON document.
    const OrderedJson show = OrderedJson::parse(bulletin::payload(sent.record).toStdString()).at(0);
    const QByteArray info
        = QByteArray::fromBase64(QByteArray::fromStdString(show.at("show_info").get<std::string>()));
    // Compared as text, so key order and the escaped quotes count too. start is the opening time,
    // 08:00:00, as 1767229200, and expired is 86400 seconds later. mid and created are both the
    // confirming time, 1767229205.
    QCOMPARE(QString::fromUtf8(info),
        QStringLiteral("{\"mid\":1767229205,\"summary\":\"Bản tin \\\"sáng\\\"\",\"prio\":4,\"mode\":2,"
                       "\"repeat\":0,\"days\":127,\"ts\":[28805],\"ds\":[30],\"start\":1767229200,"
                       "\"expired\":1767315600,\"files\":[{\"id\":12,\"index\":0,\"type\":1,\"size\":48000,"
                       "\"cs\":1234,\"duration\":30,\"url\":\"http://127.0.0.1/a.mp3\"}],\"version\":1,"
                       "\"created\":1767229205}"));
}

void TestBulletinDialogs::periodsChipsAndModes()
{
    library->items = { libraryItem(12, QStringLiteral("tin.mp3"), 1, 30, QStringLiteral("u")) };
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("b"));
    click(named<QToolButton>(dialog, QStringLiteral("add 1")));
    QTRY_VERIFY(button(top(), QStringLiteral("tin.mp3")));
    click(button(top(), QStringLiteral("tin.mp3")));
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));

    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    // Schedule mode starts with the low priority chosen.
    QVERIFY(button(dialog, QStringLiteral("Thấp"))->isChecked());
    // 08:00:00, three plays.
    pressObject(QStringLiteral("addPeriod"));
    QTRY_COMPARE(overlayCount(), 2);
    QVERIFY(label(top(), QStringLiteral("KHOẢNG THỜI GIAN PHÁT BẢN TIN")));
    click(named<QPushButton>(top(), QStringLiteral("thời điểm bắt đầu phát bản tin")));
    pickTime("8", "0", "0");
    QTRY_COMPARE(named<QPushButton>(top(), QStringLiteral("thời điểm bắt đầu phát bản tin"))->text(),
        QStringLiteral("08:00:00"));
    // Three plays of the 30-second total take 90 seconds, so the chip runs from 08:00:00 to
    // 08:01:30.
    field(top(), QStringLiteral("lặp lại count"))->setText(QStringLiteral("3"));
    press(QStringLiteral("Thêm"));
    QTRY_VERIFY(chip(QStringLiteral("08:00:00 đến 08:01:30")));
    // 08:20:00 to 08:30:00.
    pressObject(QStringLiteral("addPeriod"));
    QTRY_COMPARE(overlayCount(), 2);
    click(named<QPushButton>(top(), QStringLiteral("thời điểm bắt đầu phát bản tin")));
    pickTime("8", "20", "0");
    QTRY_COMPARE(named<QPushButton>(top(), QStringLiteral("thời điểm bắt đầu phát bản tin"))->text(),
        QStringLiteral("08:20:00"));
    click(named<QPushButton>(top(), QStringLiteral("thời điểm dừng time")));
    pickTime("8", "30", "0");
    QTRY_COMPARE(
        named<QPushButton>(top(), QStringLiteral("thời điểm dừng time"))->text(), QStringLiteral("08:30:00"));
    // Setting a stop time selects the stop choice without a click on its radio button.
    QTRY_VERIFY(named<QRadioButton>(top(), QStringLiteral("thời điểm dừng"))->isChecked());
    press(QStringLiteral("Thêm"));
    QTRY_VERIFY(chip(QStringLiteral("08:20:00 đến 08:30:00")));
    QCOMPARE(window->findChildren<QFrame*>().count() > 0, true);

    // Priorities: "Cao", then emergency, then schedule again shows "Thấp".
    press(QStringLiteral("Cao"));
    QTRY_VERIFY(button(dialog, QStringLiteral("Cao"))->isChecked());
    press(QStringLiteral("Khẩn cấp"));
    QTRY_VERIFY(!dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    press(QStringLiteral("Theo lịch"));
    // Passing through emergency mode drops the chosen "Cao" and comes back to "Thấp", while the
    // periods entered earlier are kept.
    QTRY_VERIFY(
        button(dialog, QStringLiteral("Thấp")) && button(dialog, QStringLiteral("Thấp"))->isChecked());
    QVERIFY(!button(dialog, QStringLiteral("Cao"))->isChecked());
    QTRY_VERIFY(chip(QStringLiteral("08:00:00 đến 08:01:30")));

    // Sent in emergency mode with the periods as durations.
    press(QStringLiteral("Khẩn cấp"));
    QTRY_VERIFY(!dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(window->bloc->created.size(), 1);
    const RecordCreate record = window->bloc->created.first().record;
    QCOMPARE(record.mode, 2);
    QCOMPARE(record.prio, 4);
    // Starts are seconds of the day: 8 * 3600 = 28800, and 20 minutes later 30000. Durations are 3
    // * 30 = 90 and the ten minutes to the stop, 600. With periods present, emergency mode sends
    // them instead of the time of confirming.
    QCOMPARE(record.ts, (QList<qint64> { 28800, 30000 }));
    QCOMPARE(record.ds, (QList<qint64> { 90, 600 }));
}

void TestBulletinDialogs::periodDialogRefusesAndStores()
{
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    auto openPeriods = [&] {
        // Two overlays mean the period dialog stands over the record dialog, so top() now refers
        // to it.
        pressObject(QStringLiteral("addPeriod"));
        QTRY_COMPARE(overlayCount(), 2);
    };
    auto setStart = [&](const char* h, const char* m) { setPeriodTime(true, h, m); };
    auto setStop = [&](const char* h, const char* m) { setPeriodTime(false, h, m); };
    openPeriods();
    setStart("8", "0");
    for (const char* text : { "abc", "1.5", " ", "0", "-2", "100" }) {
        // Cleared on each round, so the comparison sees exactly one new message and not the same
        // refusal from the round before.
        window->bloc->messages.clear();
        field(top(), QStringLiteral("lặp lại count"))->setText(QString::fromLatin1(text));
        press(QStringLiteral("Thêm"));
        QTRY_COMPARE(window->bloc->messages, QStringList { "số lần lặp lại phải từ 1 đến 99" });
        QCOMPARE(overlayCount(), 2);
    }
    // Spaces around the number are accepted, unlike the blank entry refused above.
    field(top(), QStringLiteral("lặp lại count"))->setText(QStringLiteral(" 7 "));
    press(QStringLiteral("Thêm"));
    // Total 0 yet: seven plays stop where they start.
    QTRY_VERIFY(chip(QStringLiteral("08:00:00 đến 08:00:00")));

    // Stops that are refused: across midnight, equal, inside the first 100 seconds.
    const struct {
        const char *startH, *startM, *stopH, *stopM;
    } bad[] = { { "23", "0", "1", "0" }, { "9", "0", "9", "0" }, { "0", "0", "0", "1" } };
    openPeriods();
    for (const auto& c : bad) {
        window->bloc->messages.clear();
        // The three cases in numbers: 23:00 to 01:00 ends before it starts, 09:00 to 09:00 lasts
        // nothing, and 00:01 is second 60 of the day, a number that a repeat count of 1 to 99 can
        // also have.
        setStart(c.startH, c.startM);
        setStop(c.stopH, c.stopM);
        press(QStringLiteral("Thêm"));
        QTRY_COMPARE(window->bloc->messages, QStringList { "thời điểm dừng không hợp lệ" });
        QCOMPARE(overlayCount(), 2);
    }
    // An empty count stores the stop.
    setStart("9", "0");
    setStop("9", "30");
    // Setting the stop selected the stop choice, so the count is chosen again by hand. With its
    // field empty the stop of 09:30 is used although the count is selected.
    named<QRadioButton>(top(), QStringLiteral("lặp lại "))->click();
    QTRY_VERIFY(named<QRadioButton>(top(), QStringLiteral("lặp lại "))->isChecked());
    field(top(), QStringLiteral("lặp lại count"))->clear();
    press(QStringLiteral("Thêm"));
    QTRY_VERIFY(chip(QStringLiteral("09:00:00 đến 09:30:00")));

    // A cancelled stop picker still chooses the stop; a tap outside adds nothing.
    openPeriods();
    // A newly opened period dialog starts with the count selected, which makes the change caused
    // by the stop picker visible.
    QVERIFY(named<QRadioButton>(top(), QStringLiteral("lặp lại "))->isChecked());
    click(named<QPushButton>(top(), QStringLiteral("thời điểm dừng time")));
    QTRY_VERIFY(button(top(), QStringLiteral("cancel")));
    press(QStringLiteral("cancel"));
    QTRY_COMPARE(overlayCount(), 2);
    QTRY_VERIFY(named<QRadioButton>(top(), QStringLiteral("thời điểm dừng"))->isChecked());
    // The point lies at the overlay's corner, off the dialog's card. Unlike the record dialog, the
    // period dialog closes on such a tap.
    QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(overlayCount(), 1);
    // Gives a chip added by mistake time to appear before the chips are counted.
    QTest::qWait(100);
    int chips = 0;
    for (QFrame* frame : dialog->findChildren<QFrame*>())
        chips += frame->accessibleName().contains(QStringLiteral(" đến ")) ? 1 : 0;
    // Only the periods from 08:00 and 09:00 stored above.
    QCOMPARE(chips, 2);
    // A chip's close mark removes its period.
    click(named<QToolButton>(dialog, QStringLiteral("remove 08:00:00")));
    QTRY_VERIFY(!chip(QStringLiteral("08:00:00 đến 08:00:00")));
    QTRY_VERIFY(chip(QStringLiteral("09:00:00 đến 09:30:00")));
}

// The stop or count choice made with the mouse, or through its accessible "Toggle" as an assistive
// tool makes it, is the period's kind, pushed once; a kind the bloc pushes shows and pushes
// nothing more.
void TestBulletinDialogs::periodKindChosenAsAClick_data()
{
    mouseOrToolRows();
}

void TestBulletinDialogs::periodKindChosenAsAClick()
{
    QFETCH(bool, byTool);
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    QList<int> kinds;
    // Declared after the list its listener fills, so it is destroyed first when the test ends.
    QObject listening;
    window->bloc->streamPeriodType().listen(&listening, [&kinds](int kind) { kinds << kind; });
    const auto choosePeriod = [&](const QString& choice) {
        QVERIFY2(choose(top(), choice, byTool), qPrintable(choice));
        QTRY_VERIFY(named<QRadioButton>(top(), choice)->isChecked());
    };

    // The stop's picker chooses the stop; then the count, with two plays of nothing.
    pressObject(QStringLiteral("addPeriod"));
    QTRY_COMPARE(overlayCount(), 2);
    setPeriodTime(true, "9", "0");
    setPeriodTime(false, "9", "30");
    // Setting the start pushes no kind; choosing a stop time pushes 1, once.
    QTRY_COMPARE(kinds, QList<int> { 1 });
    kinds.clear();
    choosePeriod(QStringLiteral("lặp lại "));
    QTRY_COMPARE(kinds, QList<int> { 2 });
    QVERIFY(!named<QRadioButton>(top(), QStringLiteral("thời điểm dừng"))->isChecked());
    // Two plays of an empty list last 0 seconds, so the period ends where it starts. The stop of
    // 09:30 set before is not used, because a count is entered and selected.
    field(top(), QStringLiteral("lặp lại count"))->setText(QStringLiteral("2"));
    press(QStringLiteral("Thêm"));
    QTRY_VERIFY(chip(QStringLiteral("09:00:00 đến 09:00:00")));
    QVERIFY(!chip(QStringLiteral("09:00:00 đến 09:30:00")));

    // The count, then the stop again.
    pressObject(QStringLiteral("addPeriod"));
    QTRY_COMPARE(overlayCount(), 2);
    setPeriodTime(true, "10", "0");
    setPeriodTime(false, "10", "30");
    kinds.clear();
    // Pushes the kind from outside the dialog. The listener hears this one push; a second entry
    // after the wait would mean the radio button had sent it back.
    window->bloc->sinkPeriodType(2);
    QTRY_VERIFY(named<QRadioButton>(top(), QStringLiteral("lặp lại "))->isChecked());
    QTest::qWait(100);
    QCOMPARE(kinds, QList<int> { 2 });
    kinds.clear();
    choosePeriod(QStringLiteral("thời điểm dừng"));
    // Returning to the stop pushes 1 and brings the earlier 10:30 back into use, and confirming
    // pushes no further kind.
    QTRY_COMPARE(kinds, QList<int> { 1 });
    press(QStringLiteral("Thêm"));
    QTRY_VERIFY(chip(QStringLiteral("10:00:00 đến 10:30:00")));
    QCOMPARE(kinds, QList<int> { 1 });
}

// A date field opens the date picker as the technician presses it: with the mouse, Space or
// Enter while it has the focus, or the press an assistive tool does; once, and the day picked
// shows in it. To assistive tools it is a button named by its label, the day its description.
void TestBulletinDialogs::dateFieldsOpenThePicker_data()
{
    pressWayRows();
}

void TestBulletinDialogs::dateFieldsOpenThePicker()
{
    QFETCH(QString, how);
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(button(dialog, QStringLiteral("Bắt đầu")));
    // Each row has the field's label, the day it shows at first, the day after picking, and the
    // date to pick. The form opens with the opening day and the day after it.
    const struct {
        QString label, before, after;
        QDate day;
    } fields[] = { { QStringLiteral("Bắt đầu"), QStringLiteral("01-01-2026"), QStringLiteral("15-03-2026"),
                       QDate(2026, 3, 15) },
        { QStringLiteral("Kết thúc"), QStringLiteral("02-01-2026"), QStringLiteral("20-03-2026"),
            QDate(2026, 3, 20) } };
    for (const auto& date : fields) {
        // Found by role and label, so the lookup fails if the field stops being a button to
        // assistive tools or loses its name.
        QAccessibleInterface* at = accessible(dialog, date.label, QAccessible::Button);
        QVERIFY2(at, qPrintable(date.label));
        QCOMPARE(at->text(QAccessible::Description), date.before);
        QAbstractButton* shown = button(dialog, date.label);
        QVERIFY(shown);
        QCOMPARE(shown->text(), date.before);
        QVERIFY(pressAs(how, shown, at));
        QTRY_VERIFY(top()->findChild<QCalendarWidget*>());
        // Leaves time for a second picker to open if one press counted twice; two overlays are the
        // record dialog and a single picker.
        QTest::qWait(200);
        QCOMPARE(overlayCount(), 2);
        // Selecting a day only marks it in the calendar; the field changes once OK is pressed.
        top()->findChild<QCalendarWidget*>()->setSelectedDate(date.day);
        press(QStringLiteral("OK"));
        QTRY_COMPARE(overlayCount(), 1);
        QTRY_COMPARE(shown->text(), date.after);
        QCOMPARE(at->text(QAccessible::Description), date.after);
    }
}

// The mode, repeat, weekday and priority chips chosen with the mouse, or through their accessible
// "Toggle" as an assistive tool chooses them: each pushes its value once and shows it.
void TestBulletinDialogs::choiceChipsChosenAsAClick_data()
{
    mouseOrToolRows();
}

void TestBulletinDialogs::choiceChipsChosenAsAClick()
{
    QFETCH(bool, byTool);
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    QList<int> modes, repeats, priorities;
    QList<WeekDays> days;
    QObject listening;
    BlocBulletin* bloc = window->bloc.get();
    // The listeners are in place before the first choice, so each list holds the pushes the
    // choices cause and its length shows a value pushed twice.
    bloc->streamRecordMode().listen(&listening, [&modes](int v) { modes << v; });
    bloc->streamRecordRepeat().listen(&listening, [&repeats](int v) { repeats << v; });
    bloc->streamRecordPriority().listen(&listening, [&priorities](int v) { priorities << v; });
    bloc->streamWeekDay().listen(&listening, [&days](const WeekDays& v) { days << v; });
    const auto chooseChip
        = [&](const QString& chip) { QVERIFY2(choose(dialog, chip, byTool), qPrintable(chip)); };

    chooseChip(QStringLiteral("Theo lịch"));
    QTRY_COMPARE(modes, QList<int> { 1 });
    QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
    QVERIFY(button(dialog, QStringLiteral("Theo lịch"))->isChecked());
    chooseChip(QStringLiteral("Theo tháng"));
    QTRY_COMPARE(repeats, QList<int> { 1 });
    QTRY_VERIFY(button(dialog, QStringLiteral("Theo tháng"))->isChecked());
    QVERIFY(!button(dialog, QStringLiteral("Theo tuần"))->isChecked());
    chooseChip(QStringLiteral("Theo tuần"));
    // The repeat values are 1 for monthly and 0 for weekly, in the order chosen.
    QTRY_COMPARE(repeats, (QList<int> { 1, 0 }));
    QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
    chooseChip(QStringLiteral("T2"));
    QTRY_COMPARE(days.size(), 1);
    QVERIFY(!button(dialog, QStringLiteral("T2"))->isChecked());
    // T2 is the lowest bit of the week, so switching it off leaves 127 - 1 = 126.
    QTRY_VERIFY(log->contains(QStringLiteral("getRepeatDays: 126")));
    chooseChip(QStringLiteral("Cao"));
    QTRY_COMPARE(priorities, QList<int> { 3 });
    QTRY_VERIFY(button(dialog, QStringLiteral("Cao"))->isChecked());
    QVERIFY(!button(dialog, QStringLiteral("Thấp"))->isChecked());
    chooseChip(QStringLiteral("Khẩn cấp"));
    QTRY_COMPARE(modes, (QList<int> { 1, 2 }));
    QTRY_VERIFY(!dialog->findChild<QWidget*>(QStringLiteral("addPeriod"))->isVisible());
    QTest::qWait(100);
    // Entering emergency mode pushed the mode only: repeat, weekdays and priority have the same
    // number of pushes as before, even after the wait.
    QCOMPARE(repeats.size(), 2);
    QCOMPARE(days.size(), 1);
    QCOMPARE(priorities.size(), 1);
}

void TestBulletinDialogs::timePicker()
{
    openHarness();
    // Starts the picker without waiting for its result, so the test can work its fields while the
    // task is pending.
    auto open = [&](const DateTime& at, bool prefill) {
        auto task = bulletin::dialogPickerTimeDuration(window.get(), at, prefill);
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in a lambda
        // that returns the task; the inner lambda gives it a void function.
        [&] { QTRY_VERIFY(field(top(), QStringLiteral("giờ"))); }();
        return task;
    };
    // Presses ok before waiting, since the task finishes only when the picker is answered.
    auto result = [&](QCoro::Task<std::optional<DateTime>>& task) {
        press(QStringLiteral("ok"));
        return QCoro::waitFor(task);
    };
    {
        auto task = open(local(2026, 1, 1, 7, 59, 0), true);
        QCOMPARE(field(top(), QStringLiteral("giờ"))->text(), QStringLiteral("7"));
        // The arrows change one field and stop at its limits: 59 minutes neither wraps to 0 nor
        // carries into the hour.
        press(QStringLiteral("giờ up"));
        QCOMPARE(field(top(), QStringLiteral("giờ"))->text(), QStringLiteral("8"));
        press(QStringLiteral("phút up")); // 59 stays
        QCOMPARE(field(top(), QStringLiteral("phút"))->text(), QStringLiteral("59"));
        press(QStringLiteral("giây down")); // 0 stays
        QCOMPARE(field(top(), QStringLiteral("giây"))->text(), QStringLiteral("0"));
        field(top(), QStringLiteral("giây"))->setText(QStringLiteral("x"));
        // An arrow leaves text that is not a number as it is.
        press(QStringLiteral("giây up"));
        QCOMPARE(field(top(), QStringLiteral("giây"))->text(), QStringLiteral("x"));
        field(top(), QStringLiteral("giây"))->setText(QStringLiteral("+5"));
        // "+5" is read as 5, giving 08:59:05 with the hour raised from 7 to 8 above.
        QCOMPARE(result(task), std::optional<DateTime>(local(2026, 1, 1, 8, 59, 5)));
    }
    {
        auto task = open(local(2026, 1, 1, 23, 0, 0), true);
        press(QStringLiteral("giờ up")); // 23 stays
        QCOMPARE(field(top(), QStringLiteral("giờ"))->text(), QStringLiteral("23"));
        QTRY_COMPARE(overlayCount(), 1);
        field(top(), QStringLiteral("giờ"))->setText(QStringLiteral("1"));
        // Typed values may exceed a field's limit and carry over: 1 hour and 90 minutes become
        // 02:30. Only the arrows stop at the edge.
        field(top(), QStringLiteral("phút"))->setText(QStringLiteral("90"));
        QCOMPARE(result(task), std::optional<DateTime>(local(2026, 1, 1, 2, 30, 0)));
    }
    // Values outside the usual range carry over: 30 hours is 06:00 the next day, and -1 second
    // turns 08:15:00 into 08:14:59. An empty field, a number too large for 64 bits and hexadecimal
    // text give no time.
    const struct {
        const char *h, *m, *s;
        std::optional<DateTime> expected;
    } cases[] = {
        { "30", "0", "0", local(2026, 1, 2, 6, 0, 0) },
        { "8", "15", "-1", local(2026, 1, 1, 8, 14, 59) },
        { " 2 ", "0", "0", local(2026, 1, 1, 2, 0, 0) },
        { "", "0", "0", std::nullopt },
        { "12345678901234567890", "0", "0", std::nullopt },
        { "0x1", "0", "0", std::nullopt },
    };
    for (const auto& c : cases) {
        // The previous picker must be gone, or top() could still find its fields.
        QTRY_COMPARE(overlayCount(), 0);
        auto task = open(local(2026, 1, 1, 5, 0, 0), false);
        // Without prefill the fields start at 0, not at the 05:00 passed in; only the date is
        // taken from it.
        QCOMPARE(field(top(), QStringLiteral("giờ"))->text(), QStringLiteral("0"));
        field(top(), QStringLiteral("giờ"))->setText(QString::fromLatin1(c.h));
        field(top(), QStringLiteral("phút"))->setText(QString::fromLatin1(c.m));
        field(top(), QStringLiteral("giây"))->setText(QString::fromLatin1(c.s));
        QCOMPARE(result(task), c.expected);
    }
    QTRY_COMPARE(overlayCount(), 0);
    auto cancelled = open(local(2026, 1, 1), false);
    press(QStringLiteral("cancel"));
    // Cancelling ends the task with no value, so a caller can tell it from midnight.
    QCOMPARE(QCoro::waitFor(cancelled), std::optional<DateTime>());
}

void TestBulletinDialogs::mediaTableRowsPagesAndActions()
{
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    BlocBulletin* bloc = window->bloc.get();
    // The dialog's own list, reached through the stream it draws from.
    MediaList list;
    QObject context;
    bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
    // Adding a row pushes the dialog's list to the listener, which is how the test gets hold of
    // it.
    pressObject(QStringLiteral("addMedia"));
    QTRY_VERIFY(list);
    // The empty row ends the count: the link behind it keeps its index and its 60 s are not counted.
    *list = { Media { 5, 9, 1, 700, 1, 120, "http://127.0.0.1/f.mp3" }, Media { 1, 4, 4, 0, 0, 0, QString() },
        Media { 8, 9, 3, 0, 0, 60, "http://127.0.0.1/live" } };
    // The rows were changed in place, so the list has to be pushed again before the dialog draws
    // and counts them.
    bloc->sinkMediasSelect(list);
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:02:00")));
    PaginatedDataTableCustom* table = mediaTableOf(dialog);
    QVERIFY(table);
    QCOMPARE(table->rowsPerPage(), 3);
    QCOMPARE(table->footerText(), QStringLiteral("1\u20133 of 3"));
    // Numbering stops at the empty row just as counting does: the first row's 9 becomes 0, while 4
    // and 9 stay as given.
    QCOMPARE((QList<qint64> { list->at(0).index, list->at(1).index, list->at(2).index }),
        (QList<qint64> { 0, 4, 9 }));
    QCOMPARE(cellText(table, 1, 3), QStringLiteral("4"));
    QCOMPARE(cellText(table, 2, 3), QStringLiteral("9"));
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("FILE"));
    QCOMPARE(cellText(table, 0, 5), QStringLiteral("700"));
    // The empty row shows no type, and the link row below shows LINK but no size.
    QCOMPARE(cellText(table, 1, 4), QString());
    QCOMPARE(cellText(table, 2, 4), QStringLiteral("LINK"));
    QCOMPARE(cellText(table, 2, 5), QString());
    // The clock is offered on FM and link rows only.
    QVERIFY(!named<QToolButton>(dialog, QStringLiteral("clock 1")));
    QVERIFY(named<QToolButton>(dialog, QStringLiteral("clock 3")));
    click(named<QToolButton>(dialog, QStringLiteral("copy 3")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1/live"));
    click(named<QToolButton>(dialog, QStringLiteral("clock 3")));
    QTRY_COMPARE(overlayCount(), 2);
    QCOMPARE(field(top(), QStringLiteral("giờ"))->text(), QStringLiteral("0"));
    pickTime("01", "00", "00");
    QTRY_COMPARE(cellText(table, 2, 6), QStringLiteral("01:00:00"));
    // The link now lasts an hour but still follows the empty row, so the total stays at the first
    // row's 120 seconds.
    QVERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:02:00")));
    // Without the empty row the link is numbered and counted.
    click(named<QToolButton>(dialog, QStringLiteral("remove 2")));
    // 120 + 3600 = 3720 seconds, shown as 01:02:00, and the link takes index 1 directly after the
    // file.
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 01:02:00")));
    QCOMPARE(list->at(1).index, 1);

    // Seven rows: five to a page, the footer pages on.
    for (int i = 0; i < 5; ++i)
        list->append(Media { 20 + i, 0, 1, 10, 0, 10, "u" });
    bloc->sinkMediasSelect(list);
    // Two rows left plus five appended make seven.
    QTRY_COMPARE(table->footerText(), QStringLiteral("1\u20135 of 7"));
    click(named<QToolButton>(dialog, QStringLiteral("next page")));
    QTRY_COMPARE(table->footerText(), QStringLiteral("6\u20137 of 7"));
    // Row numbers run through the whole list, so the second page starts at 6; the button names
    // "remove 7" and "remove 6" use the same numbers.
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("6"));
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("7"));
    // Removals: the page stays while it has rows, then steps back.
    click(named<QToolButton>(dialog, QStringLiteral("remove 7")));
    QTRY_COMPARE(table->footerText(), QStringLiteral("6\u20136 of 6"));
    click(named<QToolButton>(dialog, QStringLiteral("remove 6")));
    QTRY_COMPARE(table->footerText(), QStringLiteral("1\u20135 of 5"));
    // The same widget was updated through all these changes, so the pointer taken at the start is
    // still the table shown.
    QCOMPARE(mediaTableOf(dialog), table);
    // The last row removed: no table, total 0.
    for (int i = 5; i >= 1; --i) {
        QTRY_VERIFY(named<QToolButton>(dialog, QStringLiteral("remove ") + QString::number(i)));
        // Removes from the end, so the numbers of the remaining rows do not shift. The list must
        // have shrunk before the next round looks for its button.
        click(named<QToolButton>(dialog, QStringLiteral("remove ") + QString::number(i)));
        QTRY_COMPARE(int(list->size()), i - 1);
    }
    QTRY_VERIFY(!mediaTableOf(dialog));
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:00")));
}

// An FM row set to 0:00:00 ends the count: what follows it counts neither in the total shown nor
// in the duration sent; on the first row it leaves a total of 0, which "Xác nhận" refuses.
void TestBulletinDialogs::aRowWithoutDurationEndsTheCount()
{
    openHarness();
    MediaList list;
    QObject context;
    window->bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
    // Opens the dialog with these rows in its list; their total shown.
    auto compose = [&](const QString& name, QList<Media> rows, const QString& total) {
        QWidget* dialog = openRecord();
        QVERIFY(dialog);
        field(dialog, QStringLiteral("1. Tên bản tin"))->setText(name);
        // Forgets the list of an earlier dialog, so the wait below can only end with the one
        // pushed by this press.
        list.reset();
        pressObject(QStringLiteral("addMedia"));
        QTRY_VERIFY(list);
        *list = std::move(rows);
        window->bloc->sinkMediasSelect(list);
        QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: ") + total));
    };
    const Media fm { 6, 0, 2, 0, 0, 600, "99500" };
    const Media file { 5, 0, 1, 700, 1, 30, "http://127.0.0.1/f.mp3" };
    const Media link { 8, 0, 3, 0, 0, 60, "http://127.0.0.1/live" };

    // 30 + 600 + 60 = 690 seconds, shown as 00:11:30.
    compose(QStringLiteral("f"), { file, fm, link }, QStringLiteral("00:11:30"));
    // A failed check inside compose only leaves the lambda, so the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;
    QWidget* dialog = top();
    // Row 2 is the FM row, one of the kinds that offer a clock.
    click(named<QToolButton>(dialog, QStringLiteral("clock 2")));
    QTRY_COMPARE(overlayCount(), 2);
    pickTime("0", "0", "0");
    // Only the 30 seconds before the zeroed row count.
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));
    *now = local(2026, 1, 1, 8, 0, 5);
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(overlayCount(), 0);
    QCOMPARE(window->bloc->created.size(), 1);
    const RecordCreate record = window->bloc->created.first().record;
    QCOMPARE(record.ts, QList<qint64> { 28805 });
    QCOMPARE(record.ds, QList<qint64> { 30 });
    // The rows behind the zero are still sent with their own durations; they are left out of the
    // total only.
    QCOMPARE(record.files.size(), 3);
    QCOMPARE(record.files.at(1).duration, 0);
    QCOMPARE(record.files.at(2).duration, 60);

    compose(QStringLiteral("g"), { fm, file }, QStringLiteral("00:10:30"));
    if (QTest::currentTestFailed())
        return;
    dialog = top();
    click(named<QToolButton>(dialog, QStringLiteral("clock 1")));
    QTRY_COMPARE(overlayCount(), 2);
    pickTime("0", "0", "0");
    // With the zeroed row first, nothing is counted, not even the 30-second file after it.
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:00")));
    window->bloc->messages.clear();
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(window->bloc->messages, QStringList { "thời lượng bản tin phải lớn hơn 5 giây" });
    QCOMPARE(overlayCount(), 1);
    // Still the one bulletin from the first half, so the refused one was not sent.
    QCOMPARE(window->bloc->created.size(), 1);
}

void TestBulletinDialogs::refusalsWeekdaysDatesAndSarn()
{
    openHarness(true, QString());
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    BlocBulletin* bloc = window->bloc.get();
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("c"));
    MediaList list;
    QObject context;
    bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
    pressObject(QStringLiteral("addMedia"));
    QTRY_VERIFY(list);
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
    (*list)[0] = Media { 3, 1, 1, 1, 1, 30, "u" };
    bloc->sinkMediasSelect(list);
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));
    press(QStringLiteral("Xác nhận"));
    // Name and total are valid now, so the next check answers: schedule mode needs at least one
    // period.
    QTRY_COMPARE(lastMessage(), QStringLiteral("chưa chọn thời điểm phát bản tin"));
    // Emergency mode asks for no period, which lets the following check be reached. It finds row 2
    // still without a sound source.
    press(QStringLiteral("Khẩn cấp"));
    QTRY_VERIFY(!button(dialog, QStringLiteral("T2")));
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(lastMessage(), QStringLiteral("chưa chọn nguồn âm thanh"));
    click(named<QToolButton>(dialog, QStringLiteral("remove 2")));
    QTRY_COMPARE(int(list->size()), 1);
    press(QStringLiteral("Xác nhận"));
    // The device ID is checked after the form itself, so its message appears only once the other
    // entries pass.
    QTRY_COMPARE(lastMessage(), QStringLiteral("chưa lấy được ID thiết bị"));
    QVERIFY(window->bloc->created.isEmpty());

    // Weekdays: T2 off is logged and gives 126; every day off sends 0.
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
    press(QStringLiteral("T2"));
    // The log shows T2 as the first entry of the weekday list, and the value 126 made from it.
    QTRY_VERIFY(log->contains(QStringLiteral("getRepeatDays: [0, 1, 1, 1, 1, 1, 1]")));
    QVERIFY(log->contains(QStringLiteral("getRepeatDays: 126")));
    QTRY_VERIFY(!button(dialog, QStringLiteral("T2"))->isChecked());
    // Dates: 15-03-2026 as the first and the last day.
    auto pickDay = [&](const QString& which, QDate day) {
        click(button(dialog, which));
        QTRY_VERIFY(top()->findChild<QCalendarWidget*>());
        top()->findChild<QCalendarWidget*>()->setSelectedDate(day);
        press(QStringLiteral("OK"));
        QTRY_COMPARE(overlayCount(), 1);
    };
    pickDay(QStringLiteral("Bắt đầu"), QDate(2026, 3, 15));
    QTRY_COMPARE(button(dialog, QStringLiteral("Bắt đầu"))->text(), QStringLiteral("15-03-2026"));
    // The same day is accepted as first and last day.
    pickDay(QStringLiteral("Kết thúc"), QDate(2026, 3, 15));
    QTRY_COMPARE(button(dialog, QStringLiteral("Kết thúc"))->text(), QStringLiteral("15-03-2026"));
    press(QStringLiteral("Hủy"));
    QTRY_COMPARE(overlayCount(), 0);

    // A new opening starts from every day; weekly with no day sends days 0. In Berlin the last
    // day ends at 23:59:59 even when the clocks go forward.
    useZone("Europe/Berlin");
    // Drops the old window and its bloc, so the new dialog is built with the new zone already set.
    window.reset();
    openHarness(true, QStringLiteral("ENC2"));
    dialog = openRecord();
    QVERIFY(dialog);
    bloc = window->bloc.get();
    // Cleared so that the wait after "addMedia" cannot end on the list of the closed dialog.
    list.reset();
    bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("d"));
    pressObject(QStringLiteral("addMedia"));
    QTRY_VERIFY(list);
    *list = { Media { 3, 0, 1, 1, 1, 30, "u" } };
    bloc->sinkMediasSelect(list);
    press(QStringLiteral("Theo lịch"));
    QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
    // T2 was switched off in the previous dialog and is on again here.
    for (const char* day : { "T2", "T3", "T4", "T5", "T6", "T7", "CN" })
        QVERIFY(button(dialog, QString::fromLatin1(day))->isChecked());
    for (const char* day : { "T2", "T3", "T4", "T5", "T6", "T7", "CN" })
        press(QString::fromLatin1(day));
    QTRY_VERIFY(log->contains(QStringLiteral("getRepeatDays: 0")));
    // On 29 March 2026 Berlin goes from 02:00 to 03:00, so the day has 23 hours. Adding 86399
    // seconds to its midnight would end at 00:59:59 on the 30th.
    pickDay(QStringLiteral("Kết thúc"), QDate(2026, 3, 29));
    bloc->sinkPeriod(std::make_shared<PeriodMap>()); // an empty map leaves the form's own
    pressObject(QStringLiteral("addPeriod"));
    QTRY_COMPARE(overlayCount(), 2);
    // Two plays of the 30-second row give the 60 seconds expected in ds.
    field(top(), QStringLiteral("lặp lại count"))->setText(QStringLiteral("2"));
    press(QStringLiteral("Thêm"));
    QTRY_COMPARE(overlayCount(), 1);
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(window->bloc->created.size(), 1);
    const RecordCreate record = window->bloc->created.first().record;
    QCOMPARE(record.days, 0);
    // The expected time is computed in Berlin as well, so the zone may be set back only after this
    // comparison.
    QCOMPARE(record.expired, local(2026, 3, 29, 23, 59, 59));
    QCOMPARE(record.ds, QList<qint64> { 60 });
    useZone("Asia/Ho_Chi_Minh");

    // A bloc that sends nothing: the same checks, then it says so and closes.
    window.reset();
    openHarness(false, std::nullopt);
    dialog = openRecord();
    QVERIFY(dialog);
    bloc = window->bloc.get();
    list.reset();
    bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
    // The name is still asked for first, although this bloc would send nothing.
    press(QStringLiteral("Xác nhận"));
    QTRY_COMPARE(lastMessage(), QStringLiteral("chưa nhập tên bản tin"));
    field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("e"));
    pressObject(QStringLiteral("addMedia"));
    QTRY_VERIFY(list);
    *list = { Media { 3, 0, 1, 1, 1, 30, "u" } };
    bloc->sinkMediasSelect(list);
    QTRY_VERIFY(label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));
    press(QStringLiteral("Xác nhận"));
    // A complete form gets the notice that it is not sent. The dialog then closes and nothing is
    // created.
    QTRY_COMPARE(
        lastMessage(), QStringLiteral("bản tin không được gửi: Sarn không hỗ trợ bản tin theo lịch"));
    QTRY_COMPARE(overlayCount(), 0);
    QVERIFY(window->bloc->created.isEmpty());
}

// With TARN_SCREENSHOT_DIR naming a folder, the filled-in bulletin dialog and the add-media
// dialog are saved there.
void TestBulletinDialogs::addMediaPagingEmptyAndSort()
{
    library->items = FakeMediaLibrary::numbered(30);
    // Turns off the option that logs the calls, so the request below must leave no "CALL API"
    // line.
    openHarness(true, QStringLiteral("ENC1"), false);
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    click(named<QToolButton>(dialog, QStringLiteral("add 1")));
    QVERIFY(server->waitForRequests(1));
    QVERIFY(!log->contains(QStringLiteral("CALL API")));
    auto* browser = top()->findChild<MediaLibraryBrowser*>();
    QVERIFY(browser);
    QTRY_VERIFY(browser->table());
    QTRY_VERIFY(label(top(), QStringLiteral("30 kết quả")));
    const QString shots = qEnvironmentVariable("TARN_SCREENSHOT_DIR");
    click(named<QToolButton>(top(), QStringLiteral("last")));
    QVERIFY(server->waitForRequests(2));
    // Offset 20 on page 3 of 30 results means ten to a page.
    QCOMPARE(MediaQuery::of(server->lastRequest()).offset, QStringLiteral("20"));
    QTRY_VERIFY(label(top(), QStringLiteral(" trang 3")));

    // Sorting by name reaches the media table, which shows no arrow.
    QToolButton* byName = named<QToolButton>(top(), QStringLiteral("Tên"));
    QVERIFY(byName);
    click(byName);
    // Taken from the record dialog, not from the browser on top where the heading was clicked;
    // column 2 is the one sorted by.
    PaginatedDataTableCustom* media = mediaTableOf(dialog);
    QVERIFY(media);
    QTRY_COMPARE(media->sortColumnIndex(), 2);
    // A heading may show an icon only if it also has a name for assistive tools.
    for (QToolButton* heading : media->findChildren<QToolButton*>())
        QVERIFY(heading->icon().isNull() || !heading->accessibleName().isEmpty());

    // Nothing found: "empty", and no pager.
    browser->nameField()->setText(QStringLiteral("none such"));
    click(named<QToolButton>(top(), QStringLiteral("search")));
    QVERIFY(server->waitForRequests(3));
    QTRY_VERIFY(label(top(), QStringLiteral("empty")));
    // The pager and table are hidden, not removed, and clearing the name and searching again
    // brings both back.
    QVERIFY(!browser->pager()->isVisible());
    QVERIFY(!browser->table()->isVisible());
    browser->nameField()->clear();
    click(named<QToolButton>(top(), QStringLiteral("search")));
    QTRY_VERIFY(browser->table()->isVisible());
    QTRY_VERIFY(browser->pager()->isVisible());
    QVERIFY(!label(top(), QStringLiteral("empty")));
    if (!shots.isEmpty()) {
        // A search whose page fits the dialog: "03", "13", "23" and "30".
        browser->nameField()->setText(QStringLiteral("3"));
        click(named<QToolButton>(top(), QStringLiteral("search")));
        // Of the names numbered 01 to 30, four contain a 3.
        QTRY_VERIFY(label(top(), QStringLiteral("4 kết quả")));
        QTest::qWait(300);
        QVERIFY(
            top()->findChild<DialogCard*>()->grab().save(shots + QStringLiteral("/add_media_dialog.png")));
    }
    // The add-media dialog closes on a tap outside its card and leaves the record dialog open.
    QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(overlayCount(), 1);

    if (!shots.isEmpty()) {
        // The filled-in scheduled bulletin.
        field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("Bản tin sáng"));
        MediaList list;
        QObject context;
        window->bloc->streamMediasSelect().listen(&context, [&list](const MediaList& l) { list = l; });
        pressObject(QStringLiteral("addMedia"));
        QTRY_VERIFY(list);
        *list = { Media { 12, 0, 1, 48000, 1234, 30, "http://127.0.0.1/a.mp3" },
            Media { 99500, 1, 2, 0, 0, 600, "99500" } };
        window->bloc->sinkMediasSelect(list);
        press(QStringLiteral("Theo lịch"));
        QTRY_VERIFY(button(dialog, QStringLiteral("T2")));
        auto periods = std::make_shared<PeriodMap>();
        // The value under a start is either a repeat count or a stop time. 3 means three plays of
        // the 630-second total, 1890 seconds, so the chip ends at 08:31:30; 66600 is the stop at
        // 18:30:00 for the start at 18:00:00.
        periods->set(28800, 3);
        periods->set(64800, 66600);
        window->bloc->sinkPeriod(periods);
        press(QStringLiteral("CN"));
        press(QStringLiteral("Trung bình"));
        QTRY_VERIFY(chip(QStringLiteral("08:00:00 đến 08:31:30")));
        QTest::qWait(300);
        scrollClearOfText(dialog->findChild<QScrollArea*>());
        QVERIFY(
            dialog->findChild<DialogCard*>()->grab().save(shots + QStringLiteral("/bulletin_dialog.png")));
    }
}

void TestBulletinDialogs::dialogsCloseWhenTheBlocGoes()
{
    openHarness();
    QWidget* dialog = openRecord();
    QVERIFY(dialog);
    // Opens a second dialog from the first row through whichever button that row offers, so that
    // two overlays are up when the bloc goes.
    click(named<QToolButton>(dialog, QStringLiteral("clock 1"))
            ? named<QToolButton>(dialog, QStringLiteral("clock 1"))
            : named<QToolButton>(dialog, QStringLiteral("add 1")));
    QTRY_COMPARE(overlayCount(), 2);
    window->dropBloc();
    // Both dialogs must close by themselves, the lower one included, because the bloc they were
    // opened with no longer exists.
    QTRY_COMPARE(overlayCount(), 0);
    // The pending library reply finds nothing to draw.
    QTest::qWait(300);
}

QTEST_MAIN(TestBulletinDialogs)
#include "test_bulletin_dialogs.moc"
