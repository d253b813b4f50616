/*
 * Checks the util helpers that format times and dates, build the weekday mask and derive a gateway
 * address, plus the default weekday list in constant. Functions ending in _data fill a table, and
 * Qt runs the slot of the same name once for each row, fetching the columns by name and type. The
 * time zone is fixed once before the first test, because the expected dates depend on it.
 */
#include "platform/debug_log.h"
#include "utils/constant.h"
#include "utils/util.h"

#include <QtTest>

#include <ctime>

using namespace std::chrono_literals;

class TestUtil : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // POSIX counts offsets west of Greenwich as positive, so the minus sign puts the zone
        // seven hours ahead of UTC.
        qputenv("TZ", "ICT-7"); // UTC+7, no daylight saving
        // Makes the C library read TZ again; a changed environment variable alone need not reach
        // its local time conversion.
        tzset();
    }

    void formatTimeFromSecond_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00:00";
        QTest::newRow("59") << qint64(59) << "00:00:59";
        QTest::newRow("3661") << qint64(3661) << "01:01:01";
        // A full day is the last value that gets formatted, and its hours are not wrapped to 00.
        // One second more gives the plain text "0".
        QTest::newRow("86400") << qint64(86400) << "24:00:00";
        QTest::newRow("86401") << qint64(86401) << "0";
        QTest::newRow("far above a day") << qint64(1000000) << "0";
    }

    void formatTimeFromSecond()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(util::formatTimeFromSecond(seconds), text);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("timeString");
        QTest::addColumn<QString>("duration");
        // Coarser chrono literals convert to microseconds without loss, so 29s becomes 29000000,
        // which fits the qint64 column.
        const auto us = [](std::chrono::microseconds d) { return qint64(d.count()); };
        QTest::newRow("29 s") << us(29s) << "00:00:29"
                              << "00m:29s";
        QTest::newRow("5 min 9 s") << us(5min + 9s) << "00:05:09"
                                   << "05m:09s";
        // The fraction is cut, not rounded: rounding 999 ms up would turn the result into
        // 01:00:00. Below one hour the second format leaves out its hours part.
        QTest::newRow("59 min 59 s and a fraction") << us(59min + 59s + 999ms) << "00:59:59"
                                                    << "59m:59s";
        QTest::newRow("1 h 2 min 3 s") << us(1h + 2min + 3s) << "01:02:03"
                                       << "01h:02m:03s";
        QTest::newRow("3725 s") << us(3725s) << "01:02:05"
                                << "01h:02m:05s";
        // Hours run past 24 and may take three digits; there is no upper cut-off here as there is
        // in formatTimeFromSecond.
        QTest::newRow("100 h") << us(100h) << "100:00:00"
                               << "100h:00m:00s";
    }

    void durations()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, timeString);
        QFETCH(QString, duration);
        QCOMPARE(util::formatDurationToTimeString(std::chrono::microseconds(micros)), timeString);
        QCOMPARE(util::formatDuration(std::chrono::microseconds(micros)), duration);
    }

    // Day i of the list sets bit i of the mask: index 0 gives 1, index 6 gives 1 << 6 = 64, and
    // all seven give 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    void getRepeatDays_data()
    {
        QTest::addColumn<QList<bool>>("days");
        QTest::addColumn<qint64>("mask");
        QTest::addColumn<QString>("logged");
        const bool f = false, t = true;
        QTest::newRow("first only") << QList<bool> { t, f, f, f, f, f, f } << qint64(1)
                                    << "[1, 0, 0, 0, 0, 0, 0]";
        QTest::newRow("last only") << QList<bool> { f, f, f, f, f, f, t } << qint64(64)
                                   << "[0, 0, 0, 0, 0, 0, 1]";
        QTest::newRow("all") << QList<bool> { t, t, t, t, t, t, t } << qint64(127) << "[1, 1, 1, 1, 1, 1, 1]";
        QTest::newRow("none") << QList<bool> { f, f, f, f, f, f, f } << qint64(0) << "[0, 0, 0, 0, 0, 0, 0]";
        QTest::newRow("empty list") << QList<bool> {} << qint64(0) << "[]";
    }

    void getRepeatDays()
    {
        QFETCH(QList<bool>, days);
        QFETCH(qint64, mask);
        QFETCH(QString, logged);
        DebugLogCapture log;
        QCOMPARE(util::getRepeatDays(days), mask);
        // The whole log is compared, so the days must come first, the mask second, and any further
        // line fails the test.
        QCOMPARE(log.lines(),
            (QStringList { QStringLiteral("getRepeatDays: ") + logged,
                QStringLiteral("getRepeatDays: ") + QString::number(mask) }));
    }

    void dates()
    {
        // 23:30 UTC is already the next day at UTC+7, but the clock of the value is shown as held.
        const DateTime lateUtc = DateTime::parse(u"2024-05-01T23:30:05Z");
        QCOMPARE(util::formatDate(lateUtc), QStringLiteral("02-05-2024"));
        QCOMPARE(util::formatHHMMSS(lateUtc), QStringLiteral("23:30:05"));
        // Without the Z the value is taken as local time, so no day shift applies and date and
        // clock agree.
        const DateTime local = DateTime::parse(u"2024-05-01T07:08:09");
        QCOMPARE(util::formatDate(local), QStringLiteral("01-05-2024"));
        QCOMPARE(util::formatHHMMSS(local), QStringLiteral("07:08:09"));
    }

    // Addresses are split at the dots and the fourth part becomes 1. The two helpers differ in the
    // five-part row: the first still replaces the fourth part and keeps the fifth, while the
    // second returns the address unchanged.
    void gateways_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parsed");
        QTest::addColumn<QString>("converted");
        QTest::newRow("four parts") << "192.168.11.102"
                                    << "192.168.11.1"
                                    << "192.168.11.1";
        QTest::newRow("scheme stays with the first part") << "https://192.168.11.102"
                                                          << "https://192.168.11.1"
                                                          << "https://192.168.11.1";
        // The fourth part here is "102:8080", so replacing it drops the port as well.
        QTest::newRow("port goes with the fourth part") << "http://192.168.11.102:8080"
                                                        << "http://192.168.11.1"
                                                        << "http://192.168.11.1";
        QTest::newRow("five parts") << "10.0.0.5.7"
                                    << "10.0.0.1.7"
                                    << "10.0.0.5.7";
        QTest::newRow("three parts") << "10.0.5"
                                     << "10.0.5"
                                     << "10.0.5";
        QTest::newRow("no dot") << "localhost"
                                << "localhost"
                                << "localhost";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void gateways()
    {
        QFETCH(QString, address);
        QFETCH(QString, parsed);
        QFETCH(QString, converted);
        QCOMPARE(util::parseDeviceIpToGateway(address), parsed);
        QCOMPARE(util::convertToGateway(address), converted);
    }

    void weekdaysStartAllSet()
    {
        QCOMPARE(constant::valuesWeekday(), QList<bool>(7, true));
        QCOMPARE(util::getRepeatDays(constant::valuesWeekday()), 127);
    }
};

// Runs the tests with a core application, without a GUI. The class is declared in a source file,
// so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestUtil)
#include "test_util.moc"
