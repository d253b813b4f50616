// The bulletin dialog's working values without a screen: the period map's order, the opening
// values, the confirmation's refusals and the record and payload it builds, the play-period
// rules and the time fields' arithmetic.

#include "bloc/bulletin/bulletin_form.h"
#include "bloc/bulletin/bulletin_payload.h"
#include "bloc/bulletin/bulletin_rules.h"
#include "entity/json/json_model.h"
#include "platform/debug_log.h"

#include <QTest>

#include <ctime>

namespace {

// Changes the zone of the whole process. Setting TZ alone is not enough: tzset() makes the C
// library read it again. A test may switch zones midway, as init() sets the usual one before the
// next test.
void useZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The result is dereferenced unchecked, so pass only a date and time that exist in the current
// zone.
DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *DateTime::local(y, mo, d, h, mi, s);
}

// A clock that gives the readings it was handed, the last one again once they run out.
BulletinForm::Clock clockOf(QList<DateTime> readings)
{
    // Shared, so that copies of the clock use up one list of readings. It must hold at least one,
    // since first() needs an element.
    auto left = std::make_shared<QList<DateTime>>(std::move(readings));
    return [left] { return left->size() > 1 ? left->takeFirst() : left->first(); };
}

// The fields in order are id, index, type, size, cs, duration and url, as the exact payload below
// spells them out.
Media file(qint64 id, qint64 duration, QString url = QStringLiteral("http://127.0.0.1/a.mp3"))
{
    return Media { id, 0, 1, 48000, 1234, duration, std::move(url) };
}

} // namespace

class TestBulletinForm : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The epoch numbers below rest on this zone, seven
    // hours ahead of UTC: 08:00 on 1 January 2026 is 01:00 UTC, or 1767229200.
    void init() { useZone("Asia/Ho_Chi_Minh"); }

    void periodMapKeepsInsertionOrder();
    void openingValues();
    void refusals_data();
    void refusals();
    void emergencyBulletinPayloadIsExact();
    void periodsBecomeStartsAndDurations();
    void addPeriod_data();
    void addPeriod();
    void wholeNumbers_data();
    void wholeNumbers();
    void timeOnDayCarries();
    void pickedDaysAreLocalAcrossDaylightSaving();
    void weekdaysAndMask();
    void countStopsAtTheFirstRowWithoutDuration_data();
    void countStopsAtTheFirstRowWithoutDuration();
};

void TestBulletinForm::periodMapKeepsInsertionOrder()
{
    PeriodMap map;
    map.set(30000, 30600);
    map.set(28800, 3);
    // Setting a key that is there changes its value but not its place, so 30000 stays ahead of
    // 28800.
    map.set(30000, 5); // replaced in place
    QCOMPARE(map.keys(), (QList<qint64> { 30000, 28800 }));
    QCOMPARE(map.values(), (QList<qint64> { 5, 3 }));
    QVERIFY(map.remove(30000));
    QVERIFY(!map.remove(30000));
    map.set(30000, 7); // added again: last
    QCOMPARE(map.keys(), (QList<qint64> { 28800, 30000 }));
    QCOMPARE(map.value(30000), std::optional<qint64>(7));
    // A missing key gives an empty optional, which cannot be taken for a stored 0.
    QCOMPARE(map.value(1), std::optional<qint64>());
}

void TestBulletinForm::openingValues()
{
    BulletinForm form(clockOf({ local(2026, 1, 1, 8, 0, 0) }), QStringLiteral("ENC1"));
    QCOMPARE(form.medias->size(), 1);
    // The form opens with one placeholder row of type 4, with no duration and no URL. The total
    // still opens at 1, so it is not the sum of the rows at this point.
    QCOMPARE(form.medias->first(), (Media { 0, 0, 4, 0, 0, 0, QString() }));
    QCOMPARE(form.total, 1);
    QCOMPARE(form.mode, 2);
    QCOMPARE(form.priority, 1);
    QCOMPARE(form.repeat, 0);
    // One bit for each weekday, all seven set: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    QCOMPARE(form.dayMask, 127);
    QCOMPARE(*form.weekDays, QList<bool>(7, true));
    QVERIFY(form.periods->isEmpty());
    QCOMPARE(form.start.secondsSinceEpoch(), 1767229200);
    QCOMPARE(form.end.secondsSinceEpoch(), 1767229200 + 86400);
    // The form opens in mode 2 but with priority 1. Only the call to drawMode(2) brings the 4,
    // even though the mode stays the same, and drawMode(1) takes it back to 1.
    form.drawMode(2);
    QCOMPARE(form.priority, 4);
    form.drawMode(1);
    QCOMPARE(form.priority, 1);
    form.addMediaRow();
    QCOMPARE(form.medias->last(), (Media { 1, 1, 4, 0, 0, 0, QString() }));
}

// An empty message stands for a confirmation that passes. Rows with several things wrong pin which
// refusal comes first: the name before the duration, the duration before the missing source, and
// the missing source before the note that nothing is sent.
void TestBulletinForm::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closes");

    const QString id = QStringLiteral("ENC1");
    QTest::newRow("no name") << "" << qint64(30) << 2 << false << id << true << "chưa nhập tên bản tin"
                             << false;
    QTest::newRow("no name before no duration")
        << "" << qint64(0) << 1 << true << "" << true << "chưa nhập tên bản tin" << false;
    QTest::newRow("as opened, named")
        << "a" << qint64(0) << 2 << true << id << true << "thời lượng bản tin phải lớn hơn 5 giây" << false;
    QTest::newRow("five seconds") << "a" << qint64(5) << 2 << false << id << true
                                  << "thời lượng bản tin phải lớn hơn 5 giây" << false;
    // The name is not trimmed, so two blanks count as one. Six seconds is the shortest whole total
    // that passes, as five is still refused.
    QTest::newRow("blanks pass, six seconds") << "  " << qint64(6) << 2 << false << id << true << "" << true;
    QTest::newRow("schedule without periods")
        << "a" << qint64(30) << 1 << false << id << true << "chưa chọn thời điểm phát bản tin" << false;
    QTest::newRow("a placeholder row")
        << "a" << qint64(30) << 2 << true << id << true << "chưa chọn nguồn âm thanh" << false;
    QTest::newRow("no device id") << "a" << qint64(30) << 2 << false << "" << true
                                  << "chưa lấy được ID thiết bị" << false;
    // The one row with a message that closes the dialog all the same: there is nothing the user
    // could correct, and no record is made.
    QTest::newRow("a bloc that sends nothing")
        << "a" << qint64(30) << 2 << false << "" << false
        << "bản tin không được gửi: Sarn không hỗ trợ bản tin theo lịch" << true;
    QTest::newRow("placeholder before not sending")
        << "a" << qint64(30) << 2 << true << "" << false << "chưa chọn nguồn âm thanh" << false;
}

void TestBulletinForm::refusals()
{
    QFETCH(QString, name);
    QFETCH(qint64, total);
    QFETCH(int, mode);
    QFETCH(bool, placeholder);
    QFETCH(QString, deviceId);
    QFETCH(bool, sends);
    QFETCH(QString, message);
    QFETCH(bool, closes);

    // A form whose bloc sends nothing gets no device id at all, which differs from the empty id of
    // the "no device id" row.
    BulletinForm form(
        clockOf({ local(2026, 1, 1, 8) }), sends ? std::optional<QString>(deviceId) : std::nullopt);
    form.name = name;
    // Set directly, so the total under test need not match the 30 seconds of the media row.
    form.total = total;
    form.drawMode(mode);
    if (!placeholder)
        (*form.medias)[0] = file(12, 30);
    // Copied before confirm(), so that a refusal that renumbered or changed the rows would show
    // below.
    const QList<Media> medias = *form.medias;
    const BulletinForm::Confirmation result = form.confirm(sends);
    QCOMPARE(result.message, message);
    QCOMPARE(result.closes, closes);
    // A record comes exactly when there is no message, also in the row that closes without
    // sending.
    QCOMPARE(result.record.has_value(), message.isEmpty());
    if (!result.record) {
        // Nothing changed: the dialog stays as it was.
        QVERIFY(form.periods->isEmpty());
        QCOMPARE(*form.medias, medias);
    }
}

void TestBulletinForm::emergencyBulletinPayloadIsExact()
{
    // The first reading gives the opening start, 1767229200. Confirming reads the clock again,
    // five seconds later, and that moment becomes the show_id, the mid and the created time,
    // 1767229205.
    BulletinForm form(
        clockOf({ local(2026, 1, 1, 8, 0, 0), local(2026, 1, 1, 8, 0, 5) }), QStringLiteral("ENC1"));
    form.name = QStringLiteral("Bản tin \"sáng\"");
    (*form.medias)[0] = file(12, 30);
    form.total = 30;
    form.drawMode(2);
    const BulletinForm::Confirmation result = form.confirm(true);
    QVERIFY(result.record);
    const RecordCreate& record = *result.record;
    // With no periods set, confirming makes one that starts now: 8 * 3600 + 5 = 28805, lasting the
    // total of 30 seconds.
    QCOMPARE(record.ts, QList<qint64> { 28805 });
    QCOMPARE(record.ds, QList<qint64> { 30 });
    QCOMPARE(record.prio, 4);
    QCOMPARE(record.days, 127);
    QVERIFY(record.rx_ids.isEmpty());

    const QString payload = bulletin::payload(record);
    QVERIFY(payload.startsWith(QLatin1Char('[')) && payload.endsWith(QLatin1Char(']')));
    const OrderedJson show = OrderedJson::parse(payload.toStdString()).at(0);
    // Compared as text, so the order of the keys and the escaped quotes count too. The show_info
    // is put back in as it was read, because its content is checked on its own below.
    QCOMPARE(QString::fromStdString(show.dump()),
        QStringLiteral("{\"show_id\":1767229205,\"action\":1,\"description\":\"Bản tin \\\"sáng\\\"\","
                       "\"version\":1,\"show_info\":")
            + QString::fromStdString(show.at("show_info").dump()) + QLatin1Char('}'));
    // The bulletin itself travels as Base64 of its JSON inside show_info, so it has to be decoded
    // before its fields can be compared.
    const QByteArray bulletinJson
        = QByteArray::fromBase64(QByteArray::fromStdString(show.at("show_info").get<std::string>()));
    QCOMPARE(QString::fromUtf8(bulletinJson),
        QStringLiteral("{\"mid\":1767229205,\"summary\":\"Bản tin \\\"sáng\\\"\",\"prio\":4,\"mode\":2,"
                       "\"repeat\":0,\"days\":127,\"ts\":[28805],\"ds\":[30],\"start\":1767229200,"
                       "\"expired\":1767315600,\"files\":[{\"id\":12,\"index\":0,\"type\":1,\"size\":48000,"
                       "\"cs\":1234,\"duration\":30,\"url\":\"http://127.0.0.1/a.mp3\"}],\"version\":1,"
                       "\"created\":1767229205}"));
}

void TestBulletinForm::periodsBecomeStartsAndDurations()
{
    BulletinForm form(clockOf({ local(2026, 1, 1, 7) }), QStringLiteral("ENC1"));
    form.name = QStringLiteral("a");
    (*form.medias)[0] = file(12, 30);
    form.total = 30;
    // A period's value is either a number of plays or the second of the day it stops at. Here 3
    // means three plays from 08:00:00, while 30600 means a stop at 08:30:00 for the start at
    // 08:20:00.
    form.periods->set(28800, 3);
    form.periods->set(30000, 30600);
    QCOMPARE(bulletin::periodStartText(28800) + " đến " + bulletin::periodStopText(28800, 3, 30),
        QStringLiteral("08:00:00 đến 08:01:30"));
    // Past midnight the seconds wrap: 86000 + 99 * 30 = 88970, less 86400 leaves 2570, which is
    // 00:42:50.
    QCOMPARE(bulletin::periodStopText(30000, 30600, 30), QStringLiteral("08:30:00"));
    // A count that plays past midnight shows the clock time it stops at.
    QCOMPARE(bulletin::periodStopText(86000, 99, 30), QStringLiteral("00:42:50"));
    // Emergency after the periods were set: the periods still go, as durations.
    form.drawMode(2);
    const auto result = form.confirm(true);
    QVERIFY(result.record);
    QCOMPARE(result.record->mode, 2);
    QCOMPARE(result.record->prio, 4);
    QCOMPARE(result.record->ts, (QList<qint64> { 28800, 30000 }));
    // Both kinds of value end as seconds of play: 3 plays of 30 seconds make 90, and 30600 - 30000
    // makes 600.
    QCOMPARE(result.record->ds, (QList<qint64> { 90, 600 }));
}

void TestBulletinForm::addPeriod_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("stop");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("stored");

    const QString badCount = QStringLiteral("số lần lặp lại phải từ 1 đến 99");
    const QString badStop = QStringLiteral("thời điểm dừng không hợp lệ");
    const QTime eight(8, 0), nine(9, 0);
    // The times are valid in these rows, so the count alone causes the refusal. A single blank is
    // refused, unlike an empty count, which falls back to the stop time.
    for (const char* text : { "abc", "1.5", " ", "0", "-2", "100", "0x5" })
        QTest::newRow(text) << eight << nine << QString::fromLatin1(text) << 2 << badCount << qint64(0);
    QTest::newRow("blanks around") << eight << nine << " 7 " << 2 << "" << qint64(7);
    QTest::newRow("99 plays") << eight << nine << "99" << 2 << "" << qint64(99);
    QTest::newRow("empty count stores the stop") << eight << nine << "" << 2 << "" << qint64(32400);
    // Kind 1 goes by the stop time and never looks at the count, so even "abc" passes and 09:00 is
    // stored as 32400.
    QTest::newRow("stop kind ignores the count") << eight << nine << "abc" << 1 << "" << qint64(32400);
    QTest::newRow("across midnight") << QTime(23, 0) << QTime(1, 0) << "" << 1 << badStop << qint64(0);
    QTest::newRow("equal times") << eight << eight << "" << 1 << badStop << qint64(0);
    // 00:01:00 is second 60, which once stored could not be told from 60 plays. Stops up to second
    // 99 are therefore refused, and 00:01:40, second 100, is the first that can be kept.
    QTest::newRow("stop reads as a count") << QTime(0, 0) << QTime(0, 1) << "" << 1 << badStop << qint64(0);
    QTest::newRow("first stop second") << QTime(0, 0) << QTime(0, 1, 40) << "" << 1 << "" << qint64(100);
}

void TestBulletinForm::addPeriod()
{
    QFETCH(QTime, start);
    QFETCH(QTime, stop);
    QFETCH(QString, count);
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    QFETCH(qint64, stored);

    PeriodMap map;
    // A period is there beforehand, under a start no row uses, so the size tells an added period
    // (2) from a refused one (1).
    map.set(1000, 2000);
    const DateTime from = local(2026, 1, 1, start.hour(), start.minute(), start.second());
    // The stop lies on the next date on purpose: only the second of the day may count. From 23:00
    // to 01:00 is refused although the full date and time come later.
    const DateTime to = local(2026, 1, 2, stop.hour(), stop.minute(), stop.second());
    const std::optional<QString> result = bulletin::addPeriod(map, from, to, count, kind);
    // No result means the period was accepted; otherwise the text is the refusal to show.
    QCOMPARE(result.value_or(QString()), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(bulletin::secondOfDay(from)), std::optional<qint64>(stored));
    } else {
        QCOMPARE(map.size(), 1);
    }
}

void TestBulletinForm::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("value");
    const std::optional<qint64> none;
    QTest::newRow("digits") << "7" << std::optional<qint64>(7);
    QTest::newRow("plus") << "+5" << std::optional<qint64>(5);
    QTest::newRow("minus") << "-1" << std::optional<qint64>(-1);
    QTest::newRow("blanks") << " 12\t" << std::optional<qint64>(12);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blank") << " " << none;
    QTest::newRow("hex") << "0x10" << none;
    QTest::newRow("decimal point") << "1.5" << none;
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("inner blank") << "1 2" << none;
    // Above the largest qint64, 9223372036854775807, so the answer is none and not a wrapped or
    // capped number.
    QTest::newRow("20 digits") << "12345678901234567890" << none;
}

void TestBulletinForm::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, value);
    QCOMPARE(bulletin::parseWholeNumber(text), value);
}

void TestBulletinForm::timeOnDayCarries()
{
    const QDate day(2026, 1, 1);
    // Parts beyond their usual range carry over: 1 hour and 90 minutes make 02:30. Negative parts
    // borrow, so -1 second at midnight falls on the last second of the day before.
    QCOMPARE(bulletin::timeOnDay(day, 1, 90, 0), std::optional<DateTime>(local(2026, 1, 1, 2, 30)));
    QCOMPARE(bulletin::timeOnDay(day, 30, 0, 0), std::optional<DateTime>(local(2026, 1, 2, 6, 0)));
    QCOMPARE(bulletin::timeOnDay(day, 8, 15, -1), std::optional<DateTime>(local(2026, 1, 1, 8, 14, 59)));
    QCOMPARE(bulletin::timeOnDay(day, 0, 0, -1), std::optional<DateTime>(local(2025, 12, 31, 23, 59, 59)));
    QCOMPARE(bulletin::timeOnDay(day, 0, 0, 0), std::optional<DateTime>(local(2026, 1, 1)));
    // About a billion years ahead, and in the next check the lowest number of seconds there is:
    // both must give an empty result, not a wrapped date.
    QCOMPARE(bulletin::timeOnDay(day, 9'000'000'000'000LL, 0, 0), std::optional<DateTime>());
    QCOMPARE(bulletin::timeOnDay(day, 0, 0, std::numeric_limits<qint64>::min()), std::optional<DateTime>());
    // Wall-clock arithmetic on a daylight-saving day: 30 h after midnight is still 06:00.
    useZone("Europe/Berlin");
    // Clocks go forward in the night to 29 March, so 30 elapsed hours would read 07:00.
    QCOMPARE(
        bulletin::timeOnDay(QDate(2026, 3, 28), 30, 0, 0), std::optional<DateTime>(local(2026, 3, 29, 6)));
}

void TestBulletinForm::pickedDaysAreLocalAcrossDaylightSaving()
{
    BulletinForm form(clockOf({ local(2026, 1, 1, 8) }), QStringLiteral("ENC1"));
    form.pickStartDay(QDate(2026, 3, 15));
    form.pickEndDay(QDate(2026, 3, 15));
    QCOMPARE(form.start, local(2026, 3, 15));
    QCOMPARE(form.end, local(2026, 3, 15, 23, 59, 59));
    // The day clocks go forward has 23 hours: its last second is not 86,399 s after midnight.
    useZone("Europe/Berlin");
    // The form was made under the other zone; the day is worked out in the zone in force when it
    // is picked.
    form.pickEndDay(QDate(2026, 3, 29));
    QCOMPARE(form.end.toLocal().hour(), 23);
    QCOMPARE(form.end.toLocal().minute(), 59);
    QCOMPARE(form.end.toLocal().second(), 59);
    // The second of the day is read off the clock face, so it stays 86399, while only 86399 - 3600
    // = 82799 seconds have really passed since midnight.
    QCOMPARE(bulletin::secondOfDay(form.end), 86399);
    QCOMPARE(form.end.secondsSinceEpoch() - local(2026, 3, 29).secondsSinceEpoch(), 86399 - 3600);
}

void TestBulletinForm::weekdaysAndMask()
{
    // Has to exist before the toggle, or the lines it logs would not be caught.
    DebugLogCapture log;
    BulletinForm form(clockOf({ local(2026, 1, 1, 8) }), QStringLiteral("ENC1"));
    form.toggleWeekDay(0);
    // Day 0 is the lowest bit, so clearing it takes 1 from 127. In the logged list it is the first
    // entry.
    QCOMPARE(form.dayMask, 126);
    QVERIFY(log.lines().contains(QStringLiteral("getRepeatDays: [0, 1, 1, 1, 1, 1, 1]")));
    QVERIFY(log.lines().contains(QStringLiteral("getRepeatDays: 126")));
    for (int day = 1; day < 7; ++day)
        form.toggleWeekDay(day);
    QCOMPARE(form.dayMask, 0);
    // A fresh opening starts from every day again.
    BulletinForm next(clockOf({ local(2026, 1, 1, 8) }), QStringLiteral("ENC1"));
    // The earlier form is still alive with every day off, so this also shows that two forms do not
    // share their weekdays.
    QCOMPARE(next.dayMask, 127);
    QCOMPARE(*next.weekDays, QList<bool>(7, true));
}

void TestBulletinForm::countStopsAtTheFirstRowWithoutDuration_data()
{
    QTest::addColumn<QList<Media>>("medias");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("indexes");
    // Every row starts with an index of its own, so a row numbered or left alone shows.
    const Media placeholder { 7, 9, bulletin::placeholderType, 0, 0, 0, QString() };
    const Media link { 3, 5, 3, 0, 0, 60, "u" };
    Media first = file(1, 120);
    first.index = 6;
    Media fm { 4, 8, 2, 0, 0, 0, "99500" };
    // Counting ends at the placeholder: the total is the first row's 120 without the link's 60,
    // and only the first row is renumbered, from 6 to 0. The others keep 9 and 5.
    QTest::newRow("placeholder between")
        << QList<Media> { first, placeholder, link } << qint64(120) << QList<qint64> { 0, 9, 5 };
    QTest::newRow("first row without duration")
        << QList<Media> { fm, first, link } << qint64(0) << QList<qint64> { 8, 6, 5 };
    // The row above holds its own copy of fm, still without a duration. With 600 set, nothing
    // stops the count: 120 + 600 + 60 = 780.
    fm.duration = 600;
    QTest::newRow("every row with a duration")
        << QList<Media> { first, fm, link } << qint64(780) << QList<qint64> { 0, 1, 2 };
}

void TestBulletinForm::countStopsAtTheFirstRowWithoutDuration()
{
    QFETCH(QList<Media>, medias);
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, indexes);
    // Returns the sum and also writes the new indexes into the list it is given, so the indexes
    // can only be collected after this call.
    QCOMPARE(bulletin::numberAndSum(medias), total);
    QList<qint64> numbered;
    for (const Media& m : medias)
        numbered.append(m.index);
    QCOMPARE(numbered, indexes);
}

QTEST_GUILESS_MAIN(TestBulletinForm)
#include "test_bulletin_form.moc"
