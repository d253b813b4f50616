/*
 * Holds a moment as microseconds since the Unix epoch with a flag for UTC or local time, and
 * converts it to and from calendar parts, ISO-8601 text and QDateTime. Parsing goes through a
 * scanner that gathers the parts and hands them to utc or local, which check the ranges. Writing
 * goes the other way, through fields. Moments before 1970 are negative counts, so they are split
 * with flooring division, not with the truncating division of C++.
 */
#include "entity/json/date_time.h"

#include "entity/json/json_model.h"

#include <QDate>
#include <QTime>

#include <chrono>

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

// Rounds toward minus infinity. For -1 and 1000000 the plain quotient is 0 with a remainder, and
// the signs differ, so the result is -1. The divisor must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// With a positive divisor the result is never negative: -1 modulo 1000000 gives 999999.
qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Values out of range are refused, not carried over, so neither hour 24 nor a leap second 60 is
// accepted.
bool validClock(int hour, int minute, int second, int millisecond, int microsecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
        && millisecond >= 0 && millisecond < 1000 && microsecond >= 0 && microsecond < 1000;
}

std::optional<qint64> daysFromCivil(int year, int month, int day)
{
    using namespace std::chrono;
    if (year < 0 || year > 9999)
        return std::nullopt;
    const year_month_day ymd { std::chrono::year { year }, std::chrono::month { unsigned(month) },
        std::chrono::day { unsigned(day) } };
    // ok() knows month lengths and leap years: 29 February passes for 2024 and fails for 2023.
    if (month < 1 || month > 12 || day < 1 || !ymd.ok())
        return std::nullopt;
    return sys_days { ymd }.time_since_epoch().count();
}

// Scans the lenient ISO-8601 form described in the header.
class Iso8601Scanner {
public:
    explicit Iso8601Scanner(QStringView text)
        : m_text(text)
    {
    }

    // Reads from left to right and gives up at the first part that does not fit. A date alone,
    // such as "2024-01-31", is midnight in local time.
    std::optional<DateTime> scan()
    {
        int year = 0, month = 0, day = 0;
        if (!digits(4, year))
            return std::nullopt;
        // Each separator is optional by itself, so "20240131" reads like "2024-01-31".
        skip(u'-');
        if (!digits(2, month))
            return std::nullopt;
        skip(u'-');
        if (!digits(2, day))
            return std::nullopt;
        int hour = 0, minute = 0, second = 0, micros = 0;
        bool zoned = false;
        int offsetMinutes = 0;
        if (!atEnd()) {
            if (peek() != u'T' && peek() != u' ')
                return std::nullopt;
            ++m_pos;
            if (!digits(2, hour))
                return std::nullopt;
            // Seconds are tried only after minutes, and a fraction only after seconds. In "T12.5"
            // the point is left for zone, which refuses it.
            if (optionalPart(minute) && optionalPart(second) && (peek() == u'.' || peek() == u',')) {
                ++m_pos;
                if (!fraction(micros))
                    return std::nullopt;
            }
            if (!zone(zoned, offsetMinutes))
                return std::nullopt;
        }
        // Anything left over makes the whole text invalid.
        if (!atEnd())
            return std::nullopt;
        std::optional<DateTime> value = zoned
            ? DateTime::utc(year, month, day, hour, minute, second, micros / 1000, micros % 1000)
            : DateTime::local(year, month, day, hour, minute, second, micros / 1000, micros % 1000);
        if (!value || !zoned)
            return value;
        // The written clock is ahead of UTC by the offset, so it is subtracted: 12:00+07:00
        // becomes 05:00 UTC. The offset itself is not kept.
        const qint64 us = value->microsecondsSinceEpoch() - qint64(offsetMinutes) * 60 * kMicrosPerSecond;
        // The offset must not carry the moment out of the four-digit years it is written in.
        if (us < DateTime::utc(0, 1, 1)->microsecondsSinceEpoch()
            || us > DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999)->microsecondsSinceEpoch())
            return std::nullopt;
        return DateTime::fromMicrosecondsSinceEpoch(us, true);
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end this gives a null character, which matches no digit or sign, so callers need no
    // length check of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    void skip(char16_t c)
    {
        if (peek() == c)
            ++m_pos;
    }

    // Takes exactly count digits. After a failure the position may already have moved, so a caller
    // that wants to go on must check beforehand, as optionalPart does.
    bool digits(int count, int& out)
    {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit(peek()))
                return false;
            out = out * 10 + (peek().unicode() - u'0');
            ++m_pos;
        }
        return true;
    }

    // ":mm" or "mm" after the hour or minute; false when it is not there (the rest stays).
    bool optionalPart(int& out)
    {
        const qsizetype start = m_pos;
        skip(u':');
        if (isDigit(peek()) && m_pos + 1 < m_text.size() && isDigit(m_text[m_pos + 1]))
            return digits(2, out);
        // The colon is given back as well, so "12:3" fails later on the unread ":" instead of
        // passing as 12 o'clock.
        m_pos = start;
        return false;
    }

    bool fraction(int& micros)
    {
        if (!isDigit(peek()))
            return false;
        micros = 0;
        int used = 0;
        while (isDigit(peek())) {
            // Digits after the sixth are read but dropped, and missing ones are filled with zeros
            // below: ".5" gives 500000 and ".1234567" gives 123456.
            if (used < 6) {
                micros = micros * 10 + (peek().unicode() - u'0');
                ++used;
            }
            ++m_pos;
        }
        for (; used < 6; ++used)
            micros *= 10;
        return true;
    }

    bool zone(bool& zoned, int& offsetMinutes)
    {
        // No zone at all is valid and leaves zoned false, which makes the time local.
        if (atEnd())
            return true;
        skip(u' ');
        const QChar c = peek();
        if (c == u'Z') {
            ++m_pos;
            zoned = true;
            return true;
        }
        if (c != u'+' && c != u'-')
            return false;
        ++m_pos;
        int hours = 0, minutes = 0;
        if (!digits(2, hours))
            return false;
        // The minutes may be absent, so the result is not checked: "+07", "+0700" and "+07:00" all
        // give 420, and "-05:30" gives -330.
        optionalPart(minutes);
        if (hours > 23 || minutes > 59)
            return false;
        zoned = true;
        offsetMinutes = (hours * 60 + minutes) * (c == u'-' ? -1 : 1);
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc)
{
    return { microseconds, isUtc };
}

DateTime DateTime::fromSecondsSinceEpoch(qint64 seconds, bool isUtc)
{
    return { seconds * kMicrosPerSecond, isUtc };
}

DateTime DateTime::now()
{
    // The system clock to the microsecond: QDateTime reads milliseconds only.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return { std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count(), false };
}

std::optional<DateTime> DateTime::utc(
    int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond)
{
    const std::optional<qint64> days = daysFromCivil(year, month, day);
    if (!days || !validClock(hour, minute, second, millisecond, microsecond))
        return std::nullopt;
    // One day and 1.002003 seconds add up to 86401002003 microseconds.
    const qint64 us = *days * kMicrosPerDay + (qint64(hour) * 3600 + minute * 60 + second) * kMicrosPerSecond
        + millisecond * 1000 + microsecond;
    return DateTime(us, true);
}

std::optional<DateTime> DateTime::local(
    int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond)
{
    // Checking first means an invalid QDateTime below is not due to a bad date or clock, and the
    // utc call further down surely has a value.
    if (!daysFromCivil(year, month, day) || !validClock(hour, minute, second, millisecond, microsecond))
        return std::nullopt;
    const QDateTime value(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::LocalTime);
    // QTime stops at milliseconds, so the microseconds are added separately.
    if (value.isValid())
        return DateTime(value.toMSecsSinceEpoch() * 1000 + microsecond, false);
    // The wall clock falls in a daylight-saving gap: read it with the offset in force a day
    // before, so 02:30 in a gap from 02:00 to 03:00 becomes 03:30.
    const qint64 wallAsUtc = utc(year, month, day, hour, minute, second, millisecond, microsecond)->m_us;
    const qint64 dayBefore = floorDiv(wallAsUtc, 1000) - 86400 * 1000;
    const int offsetSeconds = QDateTime::fromMSecsSinceEpoch(dayBefore, Qt::LocalTime).offsetFromUtc();
    // With an offset of +01:00 the day before, 02:30 becomes 01:30 UTC, which the clock shows as
    // 03:30 once it has moved to +02:00.
    return DateTime(wallAsUtc - qint64(offsetSeconds) * kMicrosPerSecond, false);
}

DateTime DateTime::fromQDateTime(const QDateTime& value)
{
    // Any value not in plain local time, one with a fixed offset included, keeps its moment but
    // becomes UTC. The microseconds below the millisecond are zero.
    return { value.toMSecsSinceEpoch() * 1000, value.timeSpec() != Qt::LocalTime };
}

DateTime DateTime::parse(QStringView text)
{
    if (std::optional<DateTime> value = tryParse(text))
        return *value;
    throw JsonFormatError(QStringLiteral("not an ISO-8601 date-time"));
}

std::optional<DateTime> DateTime::tryParse(QStringView text)
{
    return Iso8601Scanner(text).scan();
}

DateTime::Fields DateTime::fields() const
{
    Fields f {};
    // Taken before the branch, since both kinds of time share it. For -1 microsecond it is 999999
    // and the second is -1, which the UTC branch shows as 1969-12-31 23:59:59.
    f.microOfSecond = int(floorMod(m_us, kMicrosPerSecond));
    const qint64 seconds = floorDiv(m_us, kMicrosPerSecond);
    if (m_utc) {
        using namespace std::chrono;
        const qint64 days = floorDiv(seconds, 86400);
        const qint64 secondOfDay = floorMod(seconds, 86400);
        const year_month_day ymd { sys_days { std::chrono::days { days } } };
        f.year = int(ymd.year());
        f.month = int(unsigned(ymd.month()));
        f.day = int(unsigned(ymd.day()));
        f.hour = int(secondOfDay / 3600);
        f.minute = int(secondOfDay / 60 % 60);
        f.second = int(secondOfDay % 60);
        return f;
    }
    // Qt applies the local offset in force at that moment, not today's.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    f.year = local.date().year();
    f.month = local.date().month();
    f.day = local.date().day();
    f.hour = local.time().hour();
    f.minute = local.time().minute();
    f.second = local.time().second();
    return f;
}

QString DateTime::toIso8601String() const
{
    const Fields f = fields();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(f.year, 4, 10, QLatin1Char('0'))
                       .arg(f.month, 2, 10, QLatin1Char('0'))
                       .arg(f.day, 2, 10, QLatin1Char('0'))
                       .arg(f.hour, 2, 10, QLatin1Char('0'))
                       .arg(f.minute, 2, 10, QLatin1Char('0'))
                       .arg(f.second, 2, 10, QLatin1Char('0'))
                       .arg(f.microOfSecond / 1000, 3, 10, QLatin1Char('0'));
    // The last three digits appear only when they are not zero: 120000 microseconds give ".120"
    // and 120005 give ".120005".
    if (f.microOfSecond % 1000 != 0)
        text += QStringLiteral("%1").arg(f.microOfSecond % 1000, 3, 10, QLatin1Char('0'));
    // Local text carries no offset, so reading it back under another time zone gives another
    // moment.
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}

QDateTime DateTime::toQDateTime() const
{
    // Flooring drops the microseconds toward the past on both sides of 1970, so -1 microsecond
    // becomes -1 millisecond and not 0.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000), m_utc ? Qt::UTC : Qt::LocalTime);
}
