/*
 * Turns one reading of the clock into a complete bulletin for a single file, so that start,
 * creation, play second and expiry all derive from the same moment.
 */
#include "bloc/v3_family/test_show.h"

#include <QDateTime>

namespace test_show {

namespace {
constexpr qint64 kExpiryMargin = 1800;
} // namespace

ClockReading readClock()
{
    const QDateTime at = QDateTime::currentDateTime();
    return { at.toSecsSinceEpoch(), at.time().msecsSinceStartOfDay() / 1000 };
}

MediaInfo bulletin(
    qint64 showId, const QString& summary, const Media& file, qint64 duration, const ClockReading& clock)
{
    MediaInfo show;
    show.mid = showId;
    show.summary = summary;
    show.prio = 4;
    show.mode = 2;
    show.repeat = 0;
    show.days = 127; // all seven weekdays
    show.ts = { clock.secondOfDay };
    show.ds = { duration };
    show.start = clock.now;
    // With clock.now 1000 and a duration of 600 this gives 3400.
    show.expired = clock.now + duration + kExpiryMargin;
    show.files = { file };
    show.version = 1;
    show.created = clock.now;
    return show;
}

} // namespace test_show
