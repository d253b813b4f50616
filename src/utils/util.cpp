/*
 * Turns dates, durations, day flags, device addresses and radio frequencies into the texts and
 * numbers that pages show or send. The routines keep no state between calls. Both duration formats
 * split their value through clockOf and pad it through twoDigits, and both gateway conversions
 * share replaceFourthPart, differing just in how strictly they count the parts.
 */
#include "utils/util.h"

#include "platform/debug_log.h"

#include <QStringList>

#include <cmath>

namespace util {

namespace {

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

struct Clock {
    qint64 hours, minutes, seconds;
};

// Whole hours, then the minutes and seconds left over, each truncated toward zero.
Clock clockOf(std::chrono::microseconds duration)
{
    using namespace std::chrono;
    // For 3909 seconds this is 65 and the whole hours are 1, so the result is 1 hour, 65 - 60 = 5
    // minutes and 3909 - 3900 = 9 seconds.
    const qint64 totalMinutes = duration_cast<minutes>(duration).count();
    const qint64 h = duration_cast<hours>(duration).count();
    return { h, totalMinutes - h * 60, duration_cast<seconds>(duration).count() - totalMinutes * 60 };
}

QString replaceFourthPart(const QString& address, bool onlyFourParts)
{
    // Empty parts are kept by split and count towards the four. "10.0.0.5.6" becomes "10.0.0.1.6"
    // when more parts are allowed and comes back unchanged with onlyFourParts.
    QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() < 4 || (onlyFourParts && parts.size() != 4))
        return address;
    parts[3] = QStringLiteral("1");
    return parts.join(QLatin1Char('.'));
}

} // namespace

QString formatDate(const DateTime& value)
{
    // Converted before the parts are read, because near midnight the local day, month and even
    // year can differ from the held ones.
    const DateTime local = value.toLocal();
    return twoDigits(local.day()) + QLatin1Char('-') + twoDigits(local.month()) + QLatin1Char('-')
        + QString::number(local.year()).rightJustified(4, QLatin1Char('0'));
}

QString formatHHMMSS(const DateTime& value)
{
    return twoDigits(value.hour()) + QLatin1Char(':') + twoDigits(value.minute()) + QLatin1Char(':')
        + twoDigits(value.second());
}

QString formatTimeFromSecond(qint64 s)
{
    if (s > 86400)
        return QStringLiteral("0");
    const qint64 h = s / 3600;
    const qint64 m = s / 60 - h * 60;
    const qint64 c = s - (s / 60) * 60;
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(c);
}

QString formatDurationToTimeString(std::chrono::microseconds duration)
{
    const Clock c = clockOf(duration);
    const QString hours = c.hours < 1 ? QStringLiteral("00") : twoDigits(c.hours);
    return hours + QLatin1Char(':') + twoDigits(c.minutes) + QLatin1Char(':') + twoDigits(c.seconds);
}

QString formatDuration(std::chrono::microseconds duration)
{
    const Clock c = clockOf(duration);
    const QString minutesSeconds
        = twoDigits(c.minutes) + QStringLiteral("m:") + twoDigits(c.seconds) + QLatin1Char('s');
    return c.hours < 1 ? minutesSeconds : twoDigits(c.hours) + QStringLiteral("h:") + minutesSeconds;
}

qint64 getRepeatDays(const QList<bool>& days)
{
    QStringList bits;
    for (bool day : days)
        bits.append(day ? QStringLiteral("1") : QStringLiteral("0"));
    debugLog(QStringLiteral("getRepeatDays: [") + bits.join(QStringLiteral(", ")) + QLatin1Char(']'));
    qint64 mask = 0;
    // Callers pass the seven weekdays; flags past bit 62 could not be held and are ignored.
    for (qsizetype i = 0; i < days.size() && i < 63; ++i) {
        // The 1 is widened before the shift, since an int is too narrow for the higher flags.
        // Flags 0 and 2 set give 1 + 4 = 5.
        if (days[i])
            mask |= qint64(1) << i;
    }
    debugLog(QStringLiteral("getRepeatDays: ") + QString::number(mask));
    return mask;
}

QString parseDeviceIpToGateway(const QString& address)
{
    return replaceFourthPart(address, false);
}

QString convertToGateway(const QString& address)
{
    return replaceFourthPart(address, true);
}

qint64 fmKilohertz(double megahertz)
{
    // A plain cast would cut 88299.99... down to 88299.
    return std::llround(megahertz * 1000.0);
}

} // namespace util
