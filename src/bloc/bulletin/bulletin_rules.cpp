/*
 * Does the time and number arithmetic behind the bulletin dialogs. A period value carries two
 * meanings, split at maxCount: addPeriod keeps stop seconds above that limit and counts at or
 * below it, and periodStop and periodDuration decode by the same test, so they must change
 * together.
 */
#include "bloc/bulletin/bulletin_rules.h"

#include "utils/util.h"

#include <QRegularExpression>

#include <limits>

namespace bulletin {

namespace {
// The widest date range a picked time may land in: 100,000,000 days either side of 1970.
constexpr qint64 dayRange = 100'000'000;
constexpr qint64 secondsPerDay = 86400;

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division rounds toward zero; stepping down for mixed signs makes -1 / 86400 give -1
    // instead of 0.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

qint64 secondOfDay(const DateTime& value)
{
    const DateTime local = value.toLocal();
    return qint64(local.hour()) * 3600 + local.minute() * 60 + local.second();
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern accepts digits of any length, so ok is what catches a number too large for 64
    // bits.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<DateTime> timeOnDay(QDate day, qint64 hours, qint64 minutes, qint64 seconds)
{
    // Each part is bounded first so the sum cannot overflow.
    constexpr qint64 limit = dayRange * secondsPerDay;
    if (!day.isValid() || std::abs(hours) > limit / 3600 || std::abs(minutes) > limit / 60
        || std::abs(seconds) > limit)
        return std::nullopt;
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    // 30 h is 108000 s: one day and a rest of 21600, 06:00. For -1 s the day is -1 and the rest
    // 86399, 23:59:59; the rest is never negative.
    const qint64 days = floorDiv(total, secondsPerDay);
    const qint64 rest = total - days * secondsPerDay;
    const QDate date = day.addDays(days);
    if (!date.isValid() || std::abs(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) > dayRange)
        return std::nullopt;
    return DateTime::local(
        date.year(), date.month(), date.day(), int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

DateTime startOfDay(QDate day)
{
    // An invalid day falls back to the current moment.
    return DateTime::local(day.year(), day.month(), day.day()).value_or(DateTime::now());
}

DateTime endOfDay(QDate day)
{
    return DateTime::local(day.year(), day.month(), day.day(), 23, 59, 59).value_or(DateTime::now());
}

qint64 periodStop(qint64 start, qint64 value, qint64 total)
{
    // With start 28800 and total 30, a count of 3 stops at 28890, which may pass 86400 for late
    // starts; a stored stop is returned as it is.
    return value > maxCount ? value : start + value * total;
}

qint64 periodDuration(qint64 start, qint64 value, qint64 total)
{
    return value > maxCount ? value - start : value * total;
}

QString periodStartText(qint64 start)
{
    return util::formatTimeFromSecond(start);
}

QString periodStopText(qint64 start, qint64 value, qint64 total)
{
    const qint64 stop = periodStop(start, value, total);
    // Start 86390 played twice for 30 s stops at 86450, shown as second 50 of the day; a negative
    // stop is passed on unwrapped.
    return util::formatTimeFromSecond(stop >= 0 ? stop % secondsPerDay : stop);
}

std::optional<QString> addPeriod(
    PeriodMap& periods, const DateTime& start, const DateTime& stop, const QString& countText, int kind)
{
    const qint64 key = secondOfDay(start);
    if (kind == periodRepeatCount && !countText.isEmpty()) {
        const std::optional<qint64> count = parseWholeNumber(countText);
        if (!count || *count < 1 || *count > maxCount)
            return QStringLiteral("số lần lặp lại phải từ 1 đến 99");
        periods.set(key, *count);
        return std::nullopt;
    }
    const qint64 stopSecond = secondOfDay(stop);
    // 00:01:39 is second 99 and is refused, 00:01:40 is accepted. A stop equal to the start is
    // refused as well.
    if (stopSecond <= key || stopSecond <= maxCount)
        return QStringLiteral("thời điểm dừng không hợp lệ");
    periods.set(key, stopSecond);
    return std::nullopt;
}

qint64 numberAndSum(QList<Media>& medias)
{
    qint64 sum = 0;
    // Durations 30, 0, 20 sum to 30, because the walk ends at the first zero.
    for (qsizetype i = 0; i < medias.size() && medias[i].duration != 0; ++i) {
        medias[i].index = i;
        sum += medias[i].duration;
    }
    return sum;
}

} // namespace bulletin
